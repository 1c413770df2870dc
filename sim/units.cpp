// Placeholder until this subsystem is built.
#include "units.h"
#include "variablen.h"

void proceed_units(void) {}
void rotate_unit_to_target(short u, VECTOR* heading) { (void)u; (void)heading; }
void shoot_at_unit(short u, VECTOR* heading) { (void)u; (void)heading; }
