// Small pieces the simulation tests build their worlds from: a vector in
// one expression and a model made of parts written by hand, without a
// model file.
#ifndef HANDMADE_H
#define HANDMADE_H

#include <string.h>

#include "variablen.h"

inline VECTOR vec(float x, float y, float z)
{
  VECTOR v = {x, y, z};
  return v;
}

// Makes model k the hand-built tree parts[0..n) and clears every other
// field of the model (named parts, size, mesh) for the test to fill in.
// The parts stay the test's own: they must outlive the model's use.
inline MODEL* hand_model(int k, O3D* parts, int n)
{
  memset(&model[k], 0, sizeof(MODEL));
  model[k].obj_anz = (signed char)n;
  model[k].o3d = parts;
  return &model[k];
}

#endif
