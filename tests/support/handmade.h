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

// Sets part p of a hand-built model: its name, its offset from the parent
// and its links (child_o, sibl_o; 0 is none); every other field zero.
inline void hand_part(O3D* p, const char* name, VECTOR pos, short child = 0, short sibl = 0)
{
  memset(p, 0, sizeof(*p));
  strncpy(p->name, name, sizeof(p->name) - 1);
  p->pos = pos;
  p->child_o = child;
  p->sibl_o = sibl;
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
