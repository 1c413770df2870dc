// A pilot at a person's pace, in the real scenario: the world as the game
// sets it up, every pass the game's own pass without the drawing (measure
// the frame time, collision check, the player's input, the world), at 60
// passes a second of game time.  The pilot looks five times a second at
// what the screen shows -- the target's place relative to the ship (scanner
// and target plate) and the lead marker -- and acts through the aim:
//
//   mouse     points the aim at where the lead marker will be, a reaction
//             time after the look and with a pointing error that grows with
//             the distance the hand moves;
//   keyboard  holds the arrow keys for up to a fifth of a second per look
//             (a hold goes on across looks while the way is the same, as a
//             finger stays down), Shift for fine steps near the marker.
//
// Either way it holds button 1 (Space) until the next look when the lead
// marker was near the nose, and presses R (nearest enemy) when it has no
// enemy targeted; it flies at full speed (Backspace) towards a far target
// and matches a near one's speed (Enter).  It prints, per fight, the first kill's flight time, the
// kills in five minutes and the share of its laser shots that struck an
// enemy fighter, then a table for the README.
//
//   pilot [fights] [minutes]      defaults: 5 fights of 5 minutes per device
//
// Everything follows from the seed (fight number): the same run prints the
// same table.
#include <errno.h>
#include <math.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>
#include <algorithm>
#include <random>
#include <string>
#include <vector>
#include <allegro.h>

#include "variablen.h"
#include "aim.h"
#include "collision.h"
#include "ending.h"
#include "explode.h"
#include "gameloop.h"
#include "joystick.h"
#include "keylatch.h"
#include "maths.h"
#include "player.h"
#include "weapons.h"
#include "world.h"
#include "loadworld.h"

namespace {

const float kPi = (float)M_PI;
const float kDeg = kPi / 180.0f;
const int kPassesPerSecond = 60;
const int kLookMs = 200;  // five looks a second
// What Backspace sets: the player ship's full speed.
const float kFullSpeed = 90.0f;

// No joystick driver of the system's: our own stick is the only one found.
_DRIVER_INFO no_drivers[] = {{0, NULL, 0}};
_DRIVER_INFO* no_system_sticks(void)
{
  return no_drivers;
}

VECTOR sub(VECTOR a, VECTOR b)
{
  return {a.x - b.x, a.y - b.y, a.z - b.z};
}
VECTOR add(VECTOR a, VECTOR b)
{
  return {a.x + b.x, a.y + b.y, a.z + b.z};
}
VECTOR scale(VECTOR a, float s)
{
  return {a.x * s, a.y * s, a.z * s};
}
float dot(VECTOR a, VECTOR b)
{
  return a.x * b.x + a.y * b.y + a.z * b.z;
}
float length(VECTOR a)
{
  return sqrtf(dot(a, a));
}
VECTOR unit_of(VECTOR a)
{
  return scale(a, 1.0f / length(a));
}
VECTOR cross(VECTOR a, VECTOR b)
{
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
float angle(VECTOR a, VECTOR b)
{
  return acosf(fmaxf(-1, fminf(1, dot(unit_of(a), unit_of(b)))));
}

VECTOR nose(void)
{
  return {-unit[SLOT_PLAYER].m.v[2][0], -unit[SLOT_PLAYER].m.v[2][1], -unit[SLOT_PLAYER].m.v[2][2]};
}

// A world direction in the ship's own frame (the nose is -z).
VECTOR to_local(VECTOR w)
{
  const MATRIX_f& m = unit[SLOT_PLAYER].m;
  return {m.v[0][0] * w.x + m.v[0][1] * w.y + m.v[0][2] * w.z,
          m.v[1][0] * w.x + m.v[1][1] * w.y + m.v[1][2] * w.z,
          m.v[2][0] * w.x + m.v[2][1] * w.y + m.v[2][2] * w.z};
}

float radius_of(short u)
{
  return model[unit[u].model].size / 2;
}

bool enemy_fighter(short u)
{
  return u > 0 && u < MAX_UNITS && unit[u].active && unit[u].type == UNIT_FIGHTER &&
         unit[u].party == PARTY_ENEMY;
}

enum Device { MOUSE, KEYBOARD };

struct Fight {
  float first_kill_s;  // -1: none
  int kills;
  int shots, hits;
};

// The clock, the passes and the keys' exact times, as in the game.
struct Run {
  int start = 0;      // chrono at the first pass
  long passes = 0;    // passes so far
  int next_pass = 0;  // chrono of the next pass
  int shots = 0, hits = 0;
  std::vector<VECTOR> before;  // the units' places before a pass

  int pass_time(long k) const { return start + (int)(k * 1000 / kPassesPerSecond); }

  // One pass, the game's own without the frame; the player's shots that
  // stopped in it on an enemy fighter are counted.
  void pass(void)
  {
    measure_time();
    for (int u = 0; u < MAX_UNITS; u++)
      before[u] = unit[u].pos;
    bool flying[MAX_SHOTS];
    for (int s = 0; s < MAX_SHOTS; s++)
      flying[s] = shot[s].active && shot[s].property == SLOT_PLAYER;
    collision_check();
    for (int s = 0; s < MAX_SHOTS; s++) {
      if (!flying[s] || shot[s].active)
        continue;
      // Stopped where its path entered a sphere: which one?
      for (short u = 1; u < MAX_UNITS; u++)
        if (unit[u].type == UNIT_FIGHTER && unit[u].party == PARTY_ENEMY &&
            length(sub(shot[s].pos, before[u])) < radius_of(u) * 1.5f + 1) {
          hits++;
          break;
        }
    }
    user_input();
    for (int s = 0; s < MAX_SHOTS; s++)
      if (shot[s].active && shot[s].property == SLOT_PLAYER && shot[s].t == chrono && shot[s].type == LASER)
        shots++;
    proceed_world();
    reached_station();
    passes++;
    next_pass = pass_time(passes);
  }

  // The clock forward by one millisecond, and the pass when one is due.
  void tick(void)
  {
    chrono = chrono + 1;
    if (chrono >= next_pass)
      pass();
  }
};

// Presses and lets go of keys at chosen milliseconds of the coming look.
struct KeyPlan {
  int key;
  int down_at, up_at;  // ms into the look; -1: no change
};

class Pilot {
 public:
  Pilot(Device d, unsigned seed) : device(d), rng(seed) {}

  // Decides from what the screen shows now; returns the key changes for
  // the next fifth of a second.
  std::vector<KeyPlan> look(void)
  {
    std::vector<KeyPlan> plan;
    struct unit* p = &unit[SLOT_PLAYER];
    // No enemy in the target plate: R, the nearest enemy (taken as the key's
    // action does it).
    if (!enemy_fighter(p->target)) {
      p->target = get_nearest_enemy_target(SLOT_PLAYER);
      seen = false;
      release_all(plan, 0);
      return plan;
    }
    // The lead marker (or, the target just picked, the target itself).
    VECTOR lead = sub(vorhalt, p->pos);
    float dist = length(sub(unit[p->target].pos, p->pos));
    VECTOR lead_dir = unit_of(lead);
    // Where the lead marker drifts: from the last look, less what the pilot's
    // own turning moved (the marker is seen against the sky, so its world
    // direction is what moved).
    VECTOR drift = seen && p->target == last_target ? sub(lead_dir, last_lead) : VECTOR{0, 0, 0};
    if (length(drift) > 0.3f)
      drift = {0, 0, 0};
    last_lead = lead_dir;
    last_target = p->target;
    seen = true;

    // The throttle: Backspace (full speed) towards a far target, Enter
    // (match its speed) once close, as the keys' actions set it.
    if (dist > 400)
      p->speed_soll.z = kFullSpeed;
    else if (dist < 200)
      p->speed_soll.z = unit[p->target].speed_ist.z;

    // Fire while the marker sits on the nose: within the target's own size
    // at its distance, or a degree, and in the guns' reach.
    float cone = fmaxf(atanf(radius_of(p->target) / fmaxf(dist, 1)), 1.0f * kDeg);
    bool fire = dist < 900 && angle(nose(), lead_dir) < cone;
    if (fire && !firing)
      plan.push_back({KEY_SPACE, 0, -1});
    if (!fire && firing)
      plan.push_back({KEY_SPACE, -1, 0});
    firing = fire;

    if (device == MOUSE)
      look_mouse(lead_dir, drift);
    else
      look_keys(plan, lead_dir, drift);
    return plan;
  }

  // The hand arrives: a mouse look's aim is set when its reaction time has passed.
  void at_ms(int ms)
  {
    if (device == MOUSE && ms == mouse_at)
      aim_point(&mouse_aim);
  }

 private:
  Device device;
  std::mt19937 rng;
  bool seen = false, firing = false;
  VECTOR last_lead = {0, 0, -1};
  short last_target = NO_TARGET;
  // Mouse: where and when the hand puts the aim.
  VECTOR mouse_aim = {0, 0, -1};
  int mouse_at = -1;
  // Keyboard: the arrow held along each axis (0: none) and since when.
  int held_x = 0, held_y = 0, held_x_ms = 0, held_y_ms = 0;
  bool shift = false;

  float uniform(float a, float b) { return std::uniform_real_distribution<float>(a, b)(rng); }
  float normal(float s) { return std::normal_distribution<float>(0, s)(rng); }

  void release_all(std::vector<KeyPlan>& plan, int at)
  {
    if (firing)
      plan.push_back({KEY_SPACE, -1, at});
    firing = false;
    if (held_x)
      plan.push_back({held_x, -1, at});
    if (held_y)
      plan.push_back({held_y, -1, at});
    if (shift)
      plan.push_back({KEY_LSHIFT, -1, at});
    held_x = held_y = 0;
    shift = false;
  }

  // Points at where the marker will be half a look after the hand arrives,
  // off by a normal error of 0.3 degrees plus 4 % of the way the hand moves.
  void look_mouse(VECTOR lead_dir, VECTOR drift)
  {
    int reaction = (int)uniform(120, 220);
    float ahead = (reaction + kLookMs / 2) / (float)kLookMs;
    VECTOR want = unit_of(add(lead_dir, scale(drift, ahead)));
    float move = angle(aim.dir, want);
    float err = (0.3f * kDeg + 0.04f * move) * fabsf(normal(1));
    // The error in a random way across the line of sight.
    VECTOR side = unit_of(cross(want, fabsf(want.y) < 0.9f ? VECTOR{0, 1, 0} : VECTOR{1, 0, 0}));
    VECTOR up = cross(side, want);
    float way = uniform(0, 2 * kPi);
    VECTOR off = add(scale(side, cosf(way)), scale(up, sinf(way)));
    mouse_aim = unit_of(add(want, scale(off, tanf(err))));
    mouse_at = reaction;
  }

  // Milliseconds of hold, after `held` ms already, that move the aim by deg.
  static int hold_for(float deg, int held, bool fine)
  {
    float moved = 0;
    int ms = 0;
    while (ms < kLookMs && moved < deg) {
      ms++;
      moved += aim_key_rate(held + ms) / 1000.0f * (fine ? AIM_KEY_FINE : 1.0f);
    }
    return ms;
  }

  // One axis: the key to hold and for how long in this look.
  void axis_plan(std::vector<KeyPlan>& plan, float want, int plus_key, int minus_key, int* held, int* held_ms,
                 bool fine, bool fine_changed)
  {
    int k = want > 0 ? plus_key : minus_key;
    int ms = hold_for(fabsf(want), *held == k && !fine_changed ? *held_ms : 0, fine);
    if (ms < 5)
      ms = 0;
    if (*held && (*held != k || ms == 0 || fine_changed)) {
      plan.push_back({*held, -1, 0});
      *held = 0;
    }
    if (ms == 0)
      return;
    if (*held != k) {
      plan.push_back({k, 1, -1});
      *held = k;
      *held_ms = 0;
    }
    *held_ms += ms;
    if (ms < kLookMs) {
      plan.push_back({k, -1, 1 + ms});
      *held = 0;
    }
  }

  // The marker's way to the lead marker, as angles on the screen; the keys
  // held for the part of a look that covers it.
  void look_keys(std::vector<KeyPlan>& plan, VECTOR lead_dir, VECTOR drift)
  {
    VECTOR want_dir = unit_of(add(lead_dir, scale(drift, 1.5f)));
    VECTOR l = to_local(want_dir), a = to_local(aim.dir);
    float right = (atan2f(l.x, -l.z) - atan2f(a.x, -a.z)) / kDeg;
    float up = (atan2f(l.y, -l.z) - atan2f(a.y, -a.z)) / kDeg;
    if (right > 180)
      right -= 360;
    if (right < -180)
      right += 360;
    bool fine = fabsf(right) < 1.5f && fabsf(up) < 1.5f;
    bool fine_changed = fine != shift;
    if (fine_changed) {
      plan.push_back({KEY_LSHIFT, fine ? 0 : -1, fine ? -1 : 0});
      shift = fine;
    }
    axis_plan(plan, right, KEY_RIGHT, KEY_LEFT, &held_x, &held_x_ms, fine, fine_changed);
    // Down lifts the aim, as on a stick.
    axis_plan(plan, up, KEY_DOWN, KEY_UP, &held_y, &held_y_ms, fine, fine_changed);
  }
};

bool set_up_world(void)
{
  if (chdir(PARALLAX_DATA_DIR) != 0)
    return false;
  init = default_setup;
  init.an = init.aa / 2;
  if (!init_3d_world())
    return false;
  init_explode();
  return true;
}

// One fight from the start of the scenario.
Fight fly(Device device, unsigned seed, int minutes)
{
  Fight f = {-1, 0, 0, 0};
  srand(seed);
  // Everything a flight leaves behind, as the game has it before its first.
  for (int u = 0; u < MAX_UNITS; u++) {
    free(unit[u].om);
    unit[u].om = NULL;
  }
  memset(unit, 0, sizeof(unit));
  memset(shot, 0, sizeof(shot));
  memset(explosion, 0, sizeof(explosion));
  memset(&AL, 0, sizeof(AL));
  memset(&RL, 0, sizeof(RL));
  memset(&aim, 0, sizeof(aim));
  memset(&camera, 0, sizeof(camera));
  memset(movements, 0, sizeof(movements));
  movements_anz = 0;
  memset(&stick, 0, sizeof(stick));
  memset(&vorhalt, 0, sizeof(vorhalt));
  frame_count = frame_count_time = 0;
  input_delay = button_delay = 0;
  clear_key_latch();
  reset_ending();
  if (!init_3d_world()) {
    fprintf(stderr, "pilot: the world could not be set up\n");
    exit(1);
  }
  system_driver->joystick_drivers = no_system_sticks;
  install_aim_stick();
  init_stick();
  if (!stick.present || !aim.on) {
    fprintf(stderr, "pilot: the aim stick did not start\n");
    exit(1);
  }
  stick.state = JOY_3;
  aim_reset();

  Run run;
  run.before.resize(MAX_UNITS);
  chrono = 1000;
  fcount = chrono;
  run.start = chrono + 1;
  run.next_pass = run.start;
  Pilot pilot(device, seed);
  std::mt19937 phase(seed * 7919u + 1);
  // The first look a little after the first frame.
  int first_look = run.start + (int)(phase() % kLookMs);
  while (chrono < first_look)
    run.tick();

  const int end = run.start + minutes * 60000;
  while (chrono < end && !docked) {
    std::vector<KeyPlan> plan = pilot.look();
    for (int ms = 0; ms < kLookMs; ms++) {
      for (const KeyPlan& k : plan) {
        if (k.down_at == ms)
          key_latch_event(k.key);
        if (k.up_at == ms)
          key_latch_event(k.key | 0x80);
      }
      pilot.at_ms(ms);
      run.tick();
      if (player_kills > 0 && f.first_kill_s < 0)
        f.first_kill_s = (chrono - run.start) / 1000.0f;
    }
  }
  f.kills = player_kills;
  f.shots = run.shots;
  f.hits = run.hits;
  // Every key up again for the next fight.
  for (int k : {KEY_SPACE, KEY_LSHIFT, KEY_LEFT, KEY_RIGHT, KEY_UP, KEY_DOWN})
    key_latch_event(k | 0x80);
  remove_joystick();
  remove_keyboard_stick();
  return f;
}

float median(std::vector<float> v)
{
  std::sort(v.begin(), v.end());
  size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

std::string clock_of(float s)
{
  if (s < 0)
    return "none";
  // Tenths cut off, as the game's console says the time.
  int tenths = (int)(s * 10);
  char b[32];
  snprintf(b, sizeof b, "%d:%02d.%d", tenths / 600, tenths / 10 % 60, tenths % 10);
  return b;
}

}  // namespace

int main(int argc, char** argv)
{
  int fights = argc > 1 ? atoi(argv[1]) : 5;
  int minutes = argc > 2 ? atoi(argv[2]) : 5;
  if (fights < 1 || minutes < 1) {
    fprintf(stderr, "usage: pilot [fights] [minutes]\n");
    return 2;
  }
  if (install_allegro(SYSTEM_NONE, &errno, atexit) != 0 || !set_up_world()) {
    fprintf(stderr, "pilot: cannot start (data directory %s)\n", PARALLAX_DATA_DIR);
    return 1;
  }
  // The kills are told on the console as they happen; the table says them.
  const char* names[] = {"mouse aim", "keyboard aim"};
  std::vector<std::string> rows;
  for (Device d : {MOUSE, KEYBOARD}) {
    std::vector<float> firsts;
    std::string first_list, kill_list;
    int shots = 0, hits = 0;
    for (int i = 0; i < fights; i++) {
      unsigned seed = 1000u * (d + 1) + (unsigned)i;
      Fight f = fly(d, seed, minutes);
      fprintf(stderr, "%s seed %u: first kill %s, kills %d, hits %d of %d shots\n", names[d], seed,
              clock_of(f.first_kill_s).c_str(), f.kills, f.hits, f.shots);
      firsts.push_back(f.first_kill_s < 0 ? 1e9f : f.first_kill_s);
      first_list += (i ? ", " : "") + clock_of(f.first_kill_s);
      kill_list += (i ? ", " : "") + std::to_string(f.kills);
      shots += f.shots;
      hits += f.hits;
    }
    float med = median(firsts);
    char row[512];
    snprintf(row, sizeof row, "| %s | %s | %s | %s | %d of %d (%.0f %%) |", names[d], first_list.c_str(),
             med > 1e8f ? "none" : clock_of(med).c_str(), kill_list.c_str(), hits, shots,
             shots ? 100.0 * hits / shots : 0.0);
    rows.push_back(row);
  }
  fflush(stdout);
  printf(
      "\n| device | first kill (per fight) | median first kill | kills in %d min (per fight) | laser hits "
      "|\n",
      minutes);
  printf("|---|---|---|---|---|\n");
  for (const std::string& r : rows)
    printf("%s\n", r.c_str());
  return 0;
}
