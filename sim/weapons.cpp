// Shots, missiles, the player's target selection and the lead point that
// shows where to aim so that a shot fired now meets the target.
#include "weapons.h"

#include <math.h>

#include "variablen.h"
#include "lists.h"
#include "motion.h"
#include "sound.h"
#include "trace.h"
#include "world.h"

#define SHOT_SPEED 300.0f
#define SHOT_LIFE 3500
#define MISSILE_START_SPEED 60.0f
#define MISSILE_SPEED 200.0f
#define RETICLE_LIMIT 2.0f

void start_shot(MATRIX_f* m, short property, float speed, char type)
{
  int i;

  i = free_slot(shot);
  if (i < 0)
    return;

  shot[i].pos.x = m->t[0];
  shot[i].pos.y = m->t[1];
  shot[i].pos.z = m->t[2];
  shot[i].active = true;
  shot[i].type = type;
  shot[i].property = property;
  // The shot flies along the firer's nose, whichever emitter it leaves.
  shot[i].m = unit[property].m;
  shot[i].speed = speed + SHOT_SPEED;
  shot[i].t = chrono;
  shot[i].moved = null;
  trace_shot(i);
}

void proceed_shot(void)
{
  int k;

  for (k = 0; k < AL.shot.anz; k++) {
    struct shot* s = &shot[AL.shot.i[k]];
    VECTOR from;
    float d;

    // Removed by a hit earlier in this pass.
    if (!s->active)
      continue;
    d = s->speed * fmult;
    from = s->pos;
    along_nose(&s->m, &s->pos, d, &s->pos);
    s->moved.x += s->pos.x - from.x;
    s->moved.y += s->pos.y - from.y;
    s->moved.z += s->pos.z - from.z;
    if (chrono_since(s->t) > SHOT_LIFE)
      s->active = false;
  }
}

void start_missile(short u, short o, short target, char status)
{
  MATRIX_f mount;
  struct unit* n;
  int i;

  get_object_matrix(u, o, &mount);
  i = free_slot(unit);
  if (i < 0)
    return;

  // Fields not set here keep what the slot's last occupant left.
  n = &unit[i];
  n->type = UNIT_MISSILE;
  n->status = status;
  n->property = (char)u;
  n->model = MODEL_MISSILE;
  n->active = true;
  n->shield = 0;
  n->hull = 100;
  n->party = unit[u].party;
  n->pos.x = mount.t[0];
  n->pos.y = mount.t[1];
  n->pos.z = mount.t[2];
  n->speed_ist.z = unit[u].speed_ist.z + MISSILE_START_SPEED;
  n->speed_soll.z = MISSILE_SPEED;
  n->m = unit[u].m;
  n->t = chrono;
  n->target = target;
  n->vulnerable = true;
  alloc_unit_matrices((short)i);
  trace_missile(i);

  play_sound(sound[SOUND_MISSILE_LAUNCH], 32, 128, 1000, 0);
}

// True when some unit other than the player is in play: only then can a
// search for the next or previous target end.
static bool other_unit_active(void)
{
  int i;

  for (i = 1; i < MAX_UNITS; i++)
    if (unit[i].active)
      return true;
  return false;
}

void get_next_target(short u)
{
  int t = unit[u].target;

  if (!other_unit_active()) {
    unit[u].target = NO_TARGET;
    return;
  }
  do {
    t++;
    if (t < 1 || t >= MAX_UNITS)
      t = 1;
  } while (!unit[t].active);
  unit[u].target = t;
}

void get_previous_target(short u)
{
  int t = unit[u].target;

  if (!other_unit_active()) {
    unit[u].target = NO_TARGET;
    return;
  }
  do {
    t--;
    if (t < 1 || t >= MAX_UNITS)
      t = MAX_UNITS - 1;
  } while (!unit[t].active);
  unit[u].target = t;
}

short get_nearest_enemy_target(short u)
{
  short best = 0;
  float closeness = 0.0f;
  int k;

  for (k = 1; k < AL.u.anz; k++) {
    short c = AL.u.i[k];
    float cl;

    // A unit killed earlier in this pass is still listed.
    if (c == u || !unit[c].active || unit[c].party != PARTY_ENEMY)
      continue;
    cl = 1.0f / vector_length_f(unit[u].pos.x - unit[c].pos.x, unit[u].pos.y - unit[c].pos.y,
                                unit[u].pos.z - unit[c].pos.z);
    if (cl > closeness) {
      best = c;
      closeness = cl;
    }
  }
  return best;
}

short target_unit_near_reticule(void)
{
  short best = 0;
  float limit = RETICLE_LIMIT;
  int k;

  for (k = 0; k < RL.u.anz; k++) {
    short c = RL.u.i[k];
    VECTOR* h = &unit[c].heading;
    float off;

    if (!unit[c].active)
      continue;
    off = fabsf(h->x) + fabsf(h->y);
    if (h->z > 0.0f && off < limit) {
      limit = off;
      best = c;
    }
  }
  return best;
}

float time_to_impact(short u)
{
  VECTOR h;
  float closing, dist, speed, t;

  get_heading(&unit[u].m, &unit[u].pos, &unit[SLOT_PLAYER].pos, &h);
  closing = h.z * unit[u].speed_ist.z;
  dist = vector_length_f(unit[u].pos.x - unit[SLOT_PLAYER].pos.x, unit[u].pos.y - unit[SLOT_PLAYER].pos.y,
                         unit[u].pos.z - unit[SLOT_PLAYER].pos.z);
  speed = unit[SLOT_PLAYER].speed_ist.z + SHOT_SPEED + closing;
  // A target that outruns the shot is never reached: aim at where it is.
  if (!(speed > 0.0f) || !(dist > 0.0f))
    return 0.0f;
  t = dist / speed;
  if (!isfinite(t))
    return 0.0f;
  return t;
}

void calc_vorhalt(short u)
{
  float d = unit[u].speed_ist.z * time_to_impact(u);

  along_nose(&unit[u].m, &unit[u].pos, d, &vorhalt);
  // A barely positive closing speed can put the lead beyond float range.
  if (!isfinite(vorhalt.x) || !isfinite(vorhalt.y) || !isfinite(vorhalt.z))
    vorhalt = unit[u].pos;
}
