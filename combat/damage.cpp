// Damage and destruction: a unit's shield and hull, its death and replacement.
#include "damage.h"

#include "variablen.h"
#include "explode.h"
#include "motion.h"
#include "sound.h"
#include "world.h"

void damage_unit(short u, float damage)
{
  struct unit* n = &unit[u];

  // The shield soaks up what it can; the rest goes to the hull.
  n->shield -= damage;
  if (n->shield < 0) {
    n->hull += n->shield;
    n->shield = 0;
    if (n->hull < 0)
      n->hull = 0;
  }
  // Also a hit of 0 flashes the unit.
  n->justhit = chrono;
}

bool check_unit_death(short u)
{
  struct unit* n = &unit[u];

  // An inactive slot has died already this pass: dying twice would bring
  // a second replacement into the world.
  if (!n->active || !n->vulnerable)
    return false;
  if (n->hull > 0)
    return false;

  start_explode(&n->pos, &n->m, &n->speed_ist.z, 0, false, NULL);
  if (u != SLOT_PLAYER)
    play_3D_sound(&n->pos, sound[SOUND_DESTROYED]);
  kill_unit(u);
  // Every fighter lost is replaced by a fresh enemy at the station.
  init_new_unit();
  return true;
}
