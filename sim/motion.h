// Kinematics shared by everything that moves: ramps, translation, turning,
// headings and the frames of a unit's parts.
#ifndef MOTION_H
#define MOTION_H

#include <allegro.h>
#include "input3DO.h"

void accelerate(float soll, float* ist, float a);
void translate_unit(short u);
// The turn step: AI form (unit.m <- R.unit.m) or player form (through camera.m).
void turn_unit(short u, bool player);
// The spin step of a self-rotating object.
void spin_unit(short u);
void get_heading(MATRIX_f* m, VECTOR* pos0, VECTOR* pos1, VECTOR* out);
void get_headings(void);
void invert_matrix(MATRIX_f* in, MATRIX_f* out);
void calc_objects(short u, short o, VECTOR* pos);
void get_object_matrix(short u, short o, MATRIX_f* m);

// Part movements (gun recoil).
void add_movement(short u, char o, char axis, float trans, float speed, int delay);
void proceed_movements(void);

#endif
