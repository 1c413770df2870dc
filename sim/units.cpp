// The per-pass update of every unit and the enemy AI: fighters and homing
// missiles steer at the target they were given and fighters fire when it
// is in front of them; spinning objects turn; everything that flies moves.
#include "units.h"

#include "variablen.h"
#include "engine.h"
#include "motion.h"
#include "player.h"
#include "sound.h"
#include "weapons.h"
#include "world.h"

// Steering, turn rates in binary degrees per second.
#define DEAD_BAND 0.01f
#define FINE_BAND 0.1f
#define FINE_RATE 4.0f
#define COARSE_RATE 30.0f
#define BANK_RATE 5.0f

#define FIRE_CONE 0.15f
#define HIT_FLASH 100
#define ENGINE_INTERVAL 100
#define MISSILE_LIFE 5500

// The recoil of an enemy gun: snap back fast, come forward slowly.
#define RECOIL_TRANS -1.0f
#define RECOIL_SPEED 200.0f
#define RETURN_SPEED 1.0f

// Direction from u's target back to u in u's frame; false when the target
// index names no unit slot.
static bool target_heading(short u, VECTOR* h)
{
  int target = unit[u].target;

  if (target < 0 || target >= MAX_UNITS)
    return false;
  get_heading(&unit[u].m, &unit[u].pos, &unit[target].pos, h);
  return true;
}

static void engine_outlines(short u)
{
  if (model[unit[u].model].engine == 0)
    return;
  proceed_engine_outline(u);
  if (chrono_since(unit[u].enginetimer) > ENGINE_INTERVAL) {
    start_engine_outline(u);
    unit[u].enginetimer = chrono;
  }
}

static void proceed_missile(short u)
{
  VECTOR h;

  if (unit[u].status == AI_ATTACKING && target_heading(u, &h))
    rotate_unit_to_target(u, &h);
  engine_outlines(u);
  translate_unit(u);
  if (chrono_since(unit[u].t) > MISSILE_LIFE)
    kill_unit(u);
}

static void proceed_fighter(short u)
{
  VECTOR h;

  engine_outlines(u);
  if (unit[u].status == AI_PLAYER) {
    proceed_player_ship(u);
  } else if (unit[u].status == AI_ATTACKING) {
    if (target_heading(u, &h)) {
      rotate_unit_to_target(u, &h);
      // Fired along the heading taken before this pass's turn.
      shoot_at_unit(u, &h);
    }
    accelerate(100.0f, &unit[u].shield, 1.0f);
  }
  translate_unit(u);
}

void proceed_units(void)
{
  int k;

  for (k = 0; k < AL.u.anz; k++) {
    short u = AL.u.i[k];

    // Killed earlier in this pass: its frames are gone and it must not be
    // killed twice.  It leaves the list at the next rebuild.
    if (!unit[u].active)
      continue;

    if (unit[u].justhit != 0 && chrono_since(unit[u].justhit) > HIT_FLASH)
      unit[u].justhit = 0;

    switch (unit[u].type) {
    case UNIT_MISSILE:
      proceed_missile(u);
      break;
    case UNIT_FIGHTER:
      proceed_fighter(u);
      break;
    case UNIT_OBJECT:
      if (unit[u].status == AI_SELFROTATE)
        spin_unit(u);
      break;
    default:
      break;
    }
  }
}

// Turn rate about one axis for one sideways heading component: nothing in
// the dead band, slow when in front and close, fast otherwise.
static float steer(float c, float hz, float rate_sign)
{
  if (c > DEAD_BAND)
    return (hz > 0.0f && c < FINE_BAND) ? rate_sign * FINE_RATE : rate_sign * COARSE_RATE;
  if (c < -DEAD_BAND)
    return (hz > 0.0f && c > -FINE_BAND) ? -rate_sign * FINE_RATE : -rate_sign * COARSE_RATE;
  return 0.0f;
}

void rotate_unit_to_target(short u, VECTOR* h)
{
  struct unit* n = &unit[u];

  n->wink_soll = null;

  n->wink_soll.y = steer(h->x, h->z, 1.0f);
  // A coarse yaw banks toward the same side.
  if (n->wink_soll.y == COARSE_RATE)
    n->wink_soll.z = BANK_RATE;
  else if (n->wink_soll.y == -COARSE_RATE)
    n->wink_soll.z = -BANK_RATE;

  n->wink_soll.x = steer(h->y, h->z, -1.0f);

  turn_unit(u, false);
}

void shoot_at_unit(short u, VECTOR* h)
{
  struct unit* n = &unit[u];
  MODEL* md = &model[n->model];
  MATRIX_f m;
  int fire_gun, other_gun;

  if (!(h->x > -FIRE_CONE && h->x < FIRE_CONE && h->y > -FIRE_CONE && h->y < FIRE_CONE && h->z > 0.0f))
    return;
  if (!(chrono_since(n->shotdelay) > SHOT_INTERVAL))
    return;

  if (n->gun != 0) {
    get_object_matrix(u, md->remit, &m);
    fire_gun = md->rgun;
    other_gun = md->lgun;
  } else {
    get_object_matrix(u, md->lemit, &m);
    fire_gun = md->lgun;
    other_gun = md->rgun;
  }
  start_shot(&m, u, n->speed_ist.z, LASER);

  // Gun recoil; part 0 is the hull, never a gun.
  if (fire_gun != 0)
    add_movement(u, (char)fire_gun, Z_AXIS, RECOIL_TRANS, RECOIL_SPEED, 0);
  if (other_gun != 0)
    add_movement(u, (char)other_gun, Z_AXIS, 0.0f, RETURN_SPEED, 0);

  n->shotdelay = chrono;
  // Strictly alternate, whatever value the slot's previous occupant left.
  n->gun = (n->gun != 0) ? 0 : 1;
  play_3D_sound(&n->pos, sound[SOUND_GUN]);
}
