// Explosions: 64 particles along shared directions that spread out, thin
// out and drift with whatever was hit, for 1.8 seconds.
// They are drawn by the scene (render/scene.cpp).
#include "explode.h"

#include <stdlib.h>

#include "variablen.h"
#include "lists.h"
#include "motion.h"

#define EXPLODE_LIFE 1800
#define EXPLODE_DECAY 30.0f

void init_explode(void)
{
  int i;

  for (i = 0; i < 64; i++) {
    float x, y, z;
    // Points drawn in the cube and kept inside the ball give directions
    // evenly spread over the sphere; x = 0 is redrawn, which also keeps
    // the zero vector out.
    do {
      x = (float)(rand() % 1024 - 512);
      y = (float)(rand() % 1024 - 512);
      z = (float)(rand() % 1024 - 512);
    } while (x * x + y * y + z * z > 262144.0f || x == 0.0f);
    normalize_vector_f(&x, &y, &z);
    partikel[0][i].x = x;
    partikel[0][i].y = y;
    partikel[0][i].z = z;
  }
}

void start_explode(VECTOR* pos, MATRIX_f* m, float* speed, char property, bool dir, VECTOR* vdir)
{
  struct explosion* e;
  int i, j;

  (void)vdir;
  i = free_slot(explosion);
  // A full table swallows the explosion.
  if (i < 0)
    return;

  e = &explosion[i];
  e->active = true;
  e->pos = *pos;
  e->t = chrono;
  e->mult = 0.1f;
  e->anz = 64;
  e->m = *m;
  e->speed = *speed;
  e->property = property;
  e->dir = dir;
  for (j = 0; j < 64; j++)
    e->partikel[j] = (float)(rand() % 1024) / 2048.0f;
}

void proceed_explode(void)
{
  int i, k;

  for (i = 0; i < MAX_EXPLOSIONS; i++) {
    struct explosion* e = &explosion[i];
    float add;

    if (!e->active)
      continue;

    // The growth per pass falls off with age.
    add = 2.0f / ((float)chrono_since(e->t) + 400.0f);

    accelerate(0, &e->speed, EXPLODE_DECAY);
    along_nose(&e->m, &e->pos, e->speed * fmult, &e->pos);

    // Thinning out: about every other pass one particle fewer.
    if (rand() & 1)
      e->anz--;
    for (k = 0; k < e->anz; k++)
      e->mult += add;

    if (chrono_since(e->t) > EXPLODE_LIFE)
      e->active = false;
  }
}
