// Mouse aim (see aim.h): the aim direction, what moves it, and the ship's
// controller that turns the nose onto it.
//
// The controller brakes just in time.  A turn rate w needs at most
// w * w / (2 * TURN_RAMP) binary degrees to come to rest by the ramp, and
// never more, whatever the later passes' lengths: the ramp takes its step
// before each pass's turn, so the ship turns less while braking than the
// continuous ramp would.  Each pass the controller therefore commands, per
// axis, the fastest rate from which, after this pass's turn, the rest of the
// way still suffices to stop; the ramp then speeds up at full rate while far
// off and follows the braking curve onto the aim.
#include "aim.h"

#include <math.h>
#include <allegro.h>

#include "variablen.h"
#include "keylatch.h"
#include "motion.h"
#include "pointer.h"

// Binary degrees (256 to the turn) per radian.
#define BINARY_PER_RADIAN (128.0f / (float)M_PI)
#define RADIANS_PER_DEGREE ((float)M_PI / 180.0f)

// chrono of the last look at the aim keys.
static int aim_keys_time;

void aim_reset(void)
{
  const MATRIX_f* m = &unit[SLOT_PLAYER].m;

  aim.dir.x = -m->v[2][0];
  aim.dir.y = -m->v[2][1];
  aim.dir.z = -m->v[2][2];
  aim.roll = 0;
  aim_keys_time = chrono;
}

void aim_local(VECTOR* out)
{
  const MATRIX_f* m = &unit[SLOT_PLAYER].m;
  const VECTOR* d = &aim.dir;
  float x = m->v[0][0] * d->x + m->v[0][1] * d->y + m->v[0][2] * d->z;
  float y = m->v[1][0] * d->x + m->v[1][1] * d->y + m->v[1][2] * d->z;
  float z = m->v[2][0] * d->x + m->v[2][1] * d->y + m->v[2][2] * d->z;
  float l = sqrtf(x * x + y * y + z * z);

  if (!(l > 0)) {
    *out = {0, 0, -1};
    return;
  }
  *out = {x / l, y / l, z / l};
}

float aim_error(void)
{
  VECTOR l;

  aim_local(&l);
  return acosf(-l.z < -1 ? -1 : (-l.z > 1 ? 1 : -l.z));
}

void aim_point(const VECTOR* dir)
{
  float l = sqrtf(dir->x * dir->x + dir->y * dir->y + dir->z * dir->z);

  if (!(l > 0) || isinf(l))
    return;
  aim.dir = {dir->x / l, dir->y / l, dir->z / l};
}

void aim_turn(float right, float up)
{
  const MATRIX_f* m = &unit[SLOT_PLAYER].m;
  VECTOR l, w;
  float c, s, t;

  aim_local(&l);
  // About the ship's up axis, so that the nose's direction goes right.
  c = cosf(right);
  s = sinf(right);
  t = c * l.x - s * l.z;
  l.z = s * l.x + c * l.z;
  l.x = t;
  // About its right axis, so that the nose's direction goes up.
  c = cosf(up);
  s = sinf(up);
  t = c * l.y - s * l.z;
  l.z = s * l.y + c * l.z;
  l.y = t;
  // Back into the world through the transpose of the ship's frame.
  w.x = m->v[0][0] * l.x + m->v[1][0] * l.y + m->v[2][0] * l.z;
  w.y = m->v[0][1] * l.x + m->v[1][1] * l.y + m->v[2][1] * l.z;
  w.z = m->v[0][2] * l.x + m->v[1][2] * l.y + m->v[2][2] * l.z;
  aim_point(&w);
}

float aim_key_rate(int held_ms)
{
  return hold_ramp(held_ms, AIM_KEY_RATE, AIM_KEY_GROW_AFTER, AIM_KEY_GROWTH, AIM_KEY_MAX_RATE);
}

// Degrees the aim key k moved the aim over the milliseconds (from, to].
// Fine while Shift is held, and for a tap that went down with Shift.
static float key_angle(int k, int from, int to)
{
  bool shift = key_is_down(KEY_LSHIFT) || key_is_down(KEY_RSHIFT);
  bool fine = shift || (!key_is_down(k) && key_shifted(k));

  return key_hold_sum(k, from, to, aim_key_rate) / 1000.0f * (fine ? AIM_KEY_FINE : 1.0f);
}

// Radians per mickey: one pixel at the view's centre, so the marker keeps
// up with the hand like a pointer.
static float mickey_angle(void)
{
  if (init.aufl_w > 0 && init.mb > 0 && init.db > 0)
    return init.mb / ((float)init.aufl_w * init.db);
  return 0.001f;
}

void aim_input(void)
{
  int now = chrono;
  int from = aim_keys_time;
  int mx = 0, my = 0;
  float right, up;

  // The clock only runs forward; a long stall counts its last second only.
  if (chrono_diff(now, from) < 0)
    from = now;
  if (chrono_diff(now, from) > 1000)
    from = chrono_plus(now, -1000);
  aim_keys_time = now;

  right = (key_angle(KEY_RIGHT, from, now) - key_angle(KEY_LEFT, from, now)) * RADIANS_PER_DEGREE;
  // Up and Down keep the stick's sense, as with the keyboard stick: Up
  // dips the nose (moves the aim down), Down lifts it.
  up = (key_angle(KEY_DOWN, from, now) - key_angle(KEY_UP, from, now)) * RADIANS_PER_DEGREE;
  pointer_take_moves(&mx, &my);
  // The mouse moved up: the marker goes up.
  right += mx * mickey_angle();
  up -= my * mickey_angle();
  if (stick.b[3]) {
    aim.roll += right * BINARY_PER_RADIAN;
    right = 0;
  }
  aim_turn(right, up);
}

float braking_rate(float e, float dt)
{
  float adt = TURN_RAMP * dt;
  float w;

  if (!(e > 0))
    return 0;
  // w * w / (2 a) + w * dt = e: after this pass's turn the rest still stops it.
  w = -adt + sqrtf(adt * adt + 2.0f * TURN_RAMP * e);
  return w < FULL_TURN_RATE ? w : FULL_TURN_RATE;
}

static float toward(float e, float dt)
{
  return e >= 0 ? braking_rate(e, dt) : -braking_rate(-e, dt);
}

void steer_to_aim(void)
{
  struct unit* p = &unit[SLOT_PLAYER];
  float dt = fmult > 0 ? fmult : 0;
  float rho, theta, ex, ey, w, step;
  VECTOR l;

  // The turn that takes the nose onto the aim, as the turn rates count it:
  // positive x dips the nose, positive y turns it right.
  aim_local(&l);
  rho = sqrtf(l.x * l.x + l.y * l.y);
  theta = atan2f(rho, -l.z) * BINARY_PER_RADIAN;
  if (rho > 1e-6f) {
    ex = -theta * l.y / rho;
    ey = theta * l.x / rho;
  } else {
    // Dead ahead, or straight behind: then any way round will do.
    ex = 0;
    ey = l.z > 0 ? theta : 0;
  }
  p->wink_soll.x = toward(ex, dt);
  p->wink_soll.y = toward(ey, dt);

  // The roll still to go, by the same law; what this pass's turn will roll
  // is taken off it now.
  p->wink_soll.z = toward(aim.roll, dt);
  w = p->wink_ist.z;
  step = TURN_RAMP * dt;
  if (p->wink_soll.z > w)
    w = w + step < p->wink_soll.z ? w + step : p->wink_soll.z;
  else
    w = w - step > p->wink_soll.z ? w - step : p->wink_soll.z;
  aim.roll -= w * dt;
}
