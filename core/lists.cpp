// The active list (every unit, shot and explosion in use) and the visibility
// list (the units that may appear in the player's view).
#include "lists.h"

#include <math.h>

#include "variablen.h"

void make_AL(void)
{
  int i;

  AL.u.anz = 0;
  for (i = 0; i < MAX_UNITS; i++)
    if (unit[i].active)
      AL.u.i[AL.u.anz++] = (short)i;

  AL.shot.anz = 0;
  for (i = 0; i < MAX_SHOTS; i++)
    if (shot[i].active)
      AL.shot.i[AL.shot.anz++] = (short)i;

  AL.explosion.anz = 0;
  for (i = 0; i < MAX_EXPLOSIONS; i++)
    if (explosion[i].active)
      AL.explosion.i[AL.explosion.anz++] = (short)i;
}

void make_RL(void)
{
  int p;

  RL.u.anz = 0;
  for (p = 1; p < AL.u.anz; p++) {
    short u = AL.u.i[p];
    VECTOR* h = &unit[u].heading;
    float dx, dy, dz, d, s;

    if (!(h->z > 0.0f))
      continue;
    dx = camera.pos.x - unit[u].pos.x;
    dy = camera.pos.y - unit[u].pos.y;
    dz = camera.pos.z - unit[u].pos.z;
    d = sqrtf(dx * dx + dy * dy + dz * dz);
    // A unit at the camera itself surrounds the viewer: it is drawn.
    if (!(d > 0.0f)) {
      RL.u.i[RL.u.anz++] = u;
      continue;
    }
    s = model[unit[u].model].size / d;
    if (h->x < s + 0.48f && h->x > -(s + 0.48f) && h->y < s + 0.32f && h->y > -(s + 0.32f))
      RL.u.i[RL.u.anz++] = u;
  }
}
