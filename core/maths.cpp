// Small geometry shared by the simulation, the cockpit and the sound: the
// ramp toward a set value, flight along the nose, headings, the transpose
// of a rotation and the box test of two positions.
//
// Frame conventions: a unit's m is world-to-local (its rows are the unit's
// own axes in world coordinates); the nose points along local -z.
#include "maths.h"

#include <float.h>
#include <math.h>

#include "variablen.h"

void accelerate(float soll, float* ist, float a)
{
  float step = a * fmult;

  if (soll > *ist) {
    *ist += step;
    if (*ist > soll)
      *ist = soll;
  } else if (*ist > soll) {
    *ist -= step;
    if (*ist < soll)
      *ist = soll;
  }
}

void along_nose(const MATRIX_f* m, const VECTOR* from, float d, VECTOR* out)
{
  out->x = from->x - m->v[2][0] * d;
  out->y = from->y - m->v[2][1] * d;
  out->z = from->z - m->v[2][2] * d;
}

// Makes v unit length.  A vector without a usable length (zero, or made of
// infinities or NaNs) has no direction: it becomes (0, 0, 1), "dead ahead",
// so that whoever reads the heading sees a finite value.
static void safe_normalize(float* x, float* y, float* z)
{
  float len = vector_length_f(*x, *y, *z);
  double dlen;

  if (isfinite(len) && len >= FLT_MIN) {
    normalize_vector_f(x, y, z);
    return;
  }
  // The float length can overflow or underflow where the double one does not.
  dlen = sqrt((double)*x * *x + (double)*y * *y + (double)*z * *z);
  if (isfinite(dlen) && dlen > 0.0) {
    *x = (float)(*x / dlen);
    *y = (float)(*y / dlen);
    *z = (float)(*z / dlen);
    if (isfinite(*x) && isfinite(*y) && isfinite(*z))
      return;
  }
  *x = 0.0f;
  *y = 0.0f;
  *z = 1.0f;
}

void get_heading(MATRIX_f* m, VECTOR* pos0, VECTOR* pos1, VECTOR* out)
{
  float x = pos0->x - pos1->x;
  float y = pos0->y - pos1->y;
  float z = pos0->z - pos1->z;

  apply_matrix_f(m, x, y, z, &out->x, &out->y, &out->z);
  safe_normalize(&out->x, &out->y, &out->z);
}

void invert_matrix(MATRIX_f* in, MATRIX_f* out)
{
  float v[3][3];
  int i, j;

  // Through a copy, so that in and out may be the same matrix.
  for (i = 0; i < 3; i++)
    for (j = 0; j < 3; j++)
      v[i][j] = in->v[j][i];
  for (i = 0; i < 3; i++)
    for (j = 0; j < 3; j++)
      out->v[i][j] = v[i][j];
}

int check_col(VECTOR* pos0, VECTOR* pos1, float bounding)
{
  float dx = pos0->x - pos1->x;
  float dy = pos0->y - pos1->y;
  float dz = pos0->z - pos1->z;
  // Written so that a NaN anywhere fails every comparison and gives 0.
  if (dx > -bounding && dx < bounding && dy > -bounding && dy < bounding && dz > -bounding && dz < bounding)
    return 1;
  return 0;
}
