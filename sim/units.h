// Per-pass update of every unit and the enemy AI.
#ifndef UNITS_H
#define UNITS_H

#include "input3DO.h"

// Walks the active list of the previous pass; entries killed since are skipped.
void proceed_units(void);
void rotate_unit_to_target(short u, VECTOR* heading);
void shoot_at_unit(short u, VECTOR* heading);

#endif
