// The test channel: events of the running game as lines on standard output.
#include "trace.h"

#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "variablen.h"

bool trace_on = false;
int trace_pass_ms = 0;

// What the last pass said, to say only what changed.
static bool said_frame;
static short said_target;
static float said_thrust;
static bool said_linked;
static char said_curve;
static float said_eyes;
static bool said_button4;
static bool said_button3;
static bool said_lockout;
static bool said_pointer;
static bool said_turning;
static VECTOR said_aim;
static bool said_nose;
// Passes told so far: the events of one pass carry its number.
static int passes;

void init_trace(void)
{
  const char* v = getenv("PARALLAX_TRACE");
  trace_on = v && strcmp(v, "1") == 0;
  // A whole number of milliseconds, 1 to 10000; anything else: no floor.
  const char* ms = getenv("PARALLAX_PASS_MS");
  char* end = NULL;
  long n = ms ? strtol(ms, &end, 10) : 0;
  trace_pass_ms = (ms && *ms && end && *end == 0 && n >= 1 && n <= 10000) ? (int)n : 0;
  reset_trace();
}

void reset_trace(void)
{
  said_frame = false;
  passes = 0;
}

// Printed at once: a test reads the lines while the game runs.
static void say(void)
{
  fflush(stdout);
}

void trace_loop(void)
{
  if (!trace_on)
    return;
  printf("trace loop t=%d\n", chrono);
  say();
}

void trace_shot(int s)
{
  if (!trace_on)
    return;
  const struct shot* p = &shot[s];
  const struct unit* u = &unit[p->property];
  // The unit's own x axis (the first row of its attitude) points to its right.
  float x = u->m.v[0][0] * (p->pos.x - u->pos.x) + u->m.v[0][1] * (p->pos.y - u->pos.y) +
            u->m.v[0][2] * (p->pos.z - u->pos.z);
  printf("trace shot slot=%d unit=%d side=%s t=%d pass=%d\n", s, p->property, x < 0 ? "left" : "right", p->t,
         passes);
  say();
}

void trace_missile(int m)
{
  if (!trace_on)
    return;
  const struct unit* u = &unit[m];
  printf("trace missile slot=%d unit=%d target=%d kind=%s t=%d pass=%d\n", m, u->property, u->target,
         u->status == AI_ATTACKING ? "homing" : "straight", u->t, passes);
  say();
}

// The target and its party (-1: none).
static void say_target(short t)
{
  printf("trace target unit=%d party=%d\n", t, t != NO_TARGET ? unit[t].party : -1);
}

// Turn rates (binary degrees a second) below this count as still: the
// view moves by less than a pixel in half a second.
#define STILL_RATE 0.1f
// The aim counts as moved when it has gone further than this (degrees) from
// where it was last said to be; the nose is on it within the same angle.
#define AIM_MOVE 0.02f

static bool turning(const struct unit* p)
{
  return fabsf(p->wink_ist.x) > STILL_RATE || fabsf(p->wink_ist.y) > STILL_RATE ||
         fabsf(p->wink_ist.z) > STILL_RATE;
}

// Degrees between two unit directions; exact for small angles too, where
// the arc cosine of their product is not.
static float degrees_between(const VECTOR* a, const VECTOR* b)
{
  float x = a->y * b->z - a->z * b->y, y = a->z * b->x - a->x * b->z, z = a->x * b->y - a->y * b->x;
  float c = a->x * b->x + a->y * b->y + a->z * b->z;
  return atan2f(sqrtf(x * x + y * y + z * z), c) * 180.0f / (float)M_PI;
}

// The aim and the nose, while the aim is the stick: where the aim went, and
// whether the nose has come to rest on it.
static void say_aim(const struct unit* p, bool all)
{
  // The nose points along the ship's -z axis, the negated third row.
  VECTOR nose = {-p->m.v[2][0], -p->m.v[2][1], -p->m.v[2][2]};
  float err = degrees_between(&nose, &aim.dir);
  bool on = err < AIM_MOVE && !turning(p);

  float moved = degrees_between(&aim.dir, &said_aim);

  if (all || moved >= AIM_MOVE) {
    printf("trace aim moved=%.2f err=%.2f\n", moved, err);
    said_aim = aim.dir;
  }
  if (all || on != said_nose)
    printf("trace nose on=%d\n", on);
  said_nose = on;
}

void trace_pass(void)
{
  if (!trace_on)
    return;
  const struct unit* p = &unit[SLOT_PLAYER];
  bool linked = p->gun == 2;
  // A switch or step key acted a moment ago: the next one is refused.
  bool lockout = chrono_since(input_delay) <= 0;
  if (!said_frame) {
    // The first call tells the whole state, so a test knows where it
    // starts, and then that the first frame is on the screen.
    say_target(p->target);
    printf("trace thrust soll=%g\n", p->speed_soll.z);
    printf("trace guns mode=%s\n", linked ? "linked" : "single");
    printf("trace curve state=%d\n", stick.state);
    printf("trace eyes sep=%g\n", init.aa);
    printf("trace button4 held=%d\n", button_pressed);
    printf("trace button3 held=%d\n", stick.b[2]);
    printf("trace lockout on=%d\n", lockout);
    printf("trace pointer held=%d\n", aim.held);
    printf("trace turning on=%d\n", turning(p));
    if (aim.on)
      say_aim(p, true);
    printf("trace frame t=%d\n", chrono);
    said_frame = true;
  } else {
    if (p->target != said_target)
      say_target(p->target);
    if (p->speed_soll.z != said_thrust)
      printf("trace thrust soll=%g\n", p->speed_soll.z);
    if (linked != said_linked)
      printf("trace guns mode=%s\n", linked ? "linked" : "single");
    if (stick.state != said_curve)
      printf("trace curve state=%d\n", stick.state);
    if (init.aa != said_eyes)
      printf("trace eyes sep=%g\n", init.aa);
    if (button_pressed != said_button4)
      printf("trace button4 held=%d\n", button_pressed);
    if (stick.b[2] != said_button3)
      printf("trace button3 held=%d\n", stick.b[2]);
    if (lockout != said_lockout)
      printf("trace lockout on=%d\n", lockout);
    if (aim.held != said_pointer)
      printf("trace pointer held=%d\n", aim.held);
    if (turning(p) != said_turning)
      printf("trace turning on=%d\n", turning(p));
    if (aim.on)
      say_aim(p, false);
  }
  said_target = p->target;
  said_thrust = p->speed_soll.z;
  said_linked = linked;
  said_curve = stick.state;
  said_eyes = init.aa;
  said_button4 = button_pressed;
  said_button3 = stick.b[2];
  said_lockout = lockout;
  said_pointer = aim.held;
  said_turning = turning(p);
  passes++;
  say();
}
