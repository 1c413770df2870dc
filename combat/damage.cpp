// Damage, destruction and the freeing of unit slots.
#include "damage.h"

#include <stdlib.h>

#include "variablen.h"
#include "engine.h"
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

void kill_unit(short u)
{
  struct unit* n = &unit[u];

  // The unit update and the collision passes still see units killed
  // earlier in this pass; their matrices are gone already.
  if (!n->active)
    return;
  n->active = false;
  free(n->om);
  n->om = NULL;
  // Nothing of the dead unit may pass to whoever takes the slot next, often
  // in this same pass: no gun movements, engine outlines or hit flash.
  drop_movements(u);
  clear_engine_outlines(u);
  n->justhit = 0;
  n->moved = null;

  // The player's target is gone: the monitor shows noise for a second.
  if (u != SLOT_PLAYER && unit[SLOT_PLAYER].target == u) {
    mrauschen = chrono_plus(chrono, 1000);
    unit[SLOT_PLAYER].target = NO_TARGET;
  }
}
