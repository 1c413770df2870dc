// Explosions: clouds of particles that grow, thin out and drift.
#ifndef EXPLODE_H
#define EXPLODE_H

#include <allegro.h>
#include "input3DO.h"

void init_explode(void);
void start_explode(VECTOR* pos, MATRIX_f* m, float* speed, char property, bool dir, VECTOR* vdir);
void proceed_explode(void);

#endif
