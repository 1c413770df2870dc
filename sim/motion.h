// Kinematics shared by everything that moves: ramps, translation, turning,
// headings and the frames of a unit's parts.
#ifndef MOTION_H
#define MOTION_H

#include <allegro.h>
#include "input3DO.h"
#include "maths.h"  // accelerate, get_heading, invert_matrix

// A turn rate follows its command by at most TURN_RAMP binary degrees a
// second per second; the player's stick commands up to FULL_TURN_RATE.
#define TURN_RAMP 180.0f
#define FULL_TURN_RATE 180.0f

void translate_unit(short u);
// The turn step: AI form (unit.m <- R.unit.m) or player form (through camera.m).
void turn_unit(short u, bool player);
// The spin step of a self-rotating object.
void spin_unit(short u);
void get_headings(void);
// Part frames from part o down.  Links outside the model end the walk and
// each part is set at most once, so a broken model cannot run away.
void calc_objects(short u, short o, VECTOR* pos);
// World transform of part o; a part the unit lacks (or no frames at all)
// gives the unit's own frame.
void get_object_matrix(short u, short o, MATRIX_f* m);

// Part movements (gun recoil): om[o].t[axis] ramps toward trans at speed
// from chrono + delay on.  The same unit, part and axis overwrite their
// entry; when all 32 are taken the oldest entry gives way.
void add_movement(short u, char o, char axis, float trans, float speed, int delay);
// Once per pass after the unit update; drops arrived entries and those of
// units that are gone or lack the part.
void proceed_movements(void);
// Drops every movement of unit slot u.  Called when the unit is killed and
// when the slot is filled anew: a replacement that takes the slot in the
// same pass must not inherit the dead unit's gun movements.
void drop_movements(short u);

#endif
