// Small geometry shared by the simulation, the cockpit and the sound.
#ifndef MATHS_H
#define MATHS_H

#include <allegro.h>
#include "input3DO.h"

// Moves *ist toward soll by a per second, scaled by the pass's fmult; it
// stops at soll instead of passing it.
void accelerate(float soll, float* ist, float a);
// out = from moved d along the nose (local -z) of the frame m; out may be
// from itself.
void along_nose(const MATRIX_f* m, const VECTOR* from, float d, VECTOR* out);
// Unit direction from pos1 back to pos0 in the frame m.  Two coincident
// points (or NaN/infinite ones) give (0, 0, 1), dead ahead: never a NaN.
void get_heading(MATRIX_f* m, VECTOR* pos0, VECTOR* pos1, VECTOR* out);
// The transpose of the rotation in; in and out may be the same matrix.
void invert_matrix(MATRIX_f* in, MATRIX_f* out);
// 1 when pos0 and pos1 differ by less than bounding on every axis (the
// box test before the meshes and the station's docking test), else 0.
int check_col(VECTOR* pos0, VECTOR* pos1, float bounding);

#endif
