// The player's keyboard and joystick controls and the player's ship.
//
// The keyboard sets speed, targets, gun mode, stick curve and eye
// separation; turning and firing need the joystick (or one of our own
// sticks: with the aim stick the ship turns itself onto the aim).
#include "player.h"

#include <allegro.h>

#include "variablen.h"
#include "motion.h"
#include "aim.h"
#include "joystick.h"
#include "keylatch.h"
#include "media.h"
#include "sound.h"
#include "weapons.h"

#define MAX_PLAYER_SPEED 90.0f
// Key lockouts, ms: a switch key (target, guns, stick curve) acts at most
// every SWITCH_LOCKOUT, a step key (speed, eye separation) every
// STEP_LOCKOUT.
#define SWITCH_LOCKOUT 100
#define STEP_LOCKOUT 30
// Thrust a notch of the mouse wheel; notches taken in one pass at most.
#define WHEEL_THRUST 5.0f
#define WHEEL_NOTCHES_MAX 100

static void click(void)
{
  play_sound(sound[SOUND_CLICK], 32, 128, 1000, 0);
}

// The target monitor shows noise for a moment after a target change.
static void noise(void)
{
  mrauschen = chrono_plus(chrono, 130);
}

// A key with a lockout acts only once the previous one has run out; the
// lockout is taken even when the key then does nothing.
static bool take_lockout(int ms)
{
  if (chrono_since(input_delay) <= 0)
    return false;
  input_delay = chrono_plus(chrono, ms);
  return true;
}

// Whether Shift was down when the buffered key k was pressed, as the key
// latch recorded it at the press: a quick Shift+E counts as Shift+E even
// when Shift is up again by the pass that reads it, and it still counts
// with Left Ctrl or Left Alt (stick buttons, often held) down, which turn
// the typed letter into a control code or nothing.
static bool shifted(int k)
{
  return key_shifted(k >> 8);
}

// What a command key does to the player's ship p; k is the key as Allegro's
// buffer kept it.  It returns false when it did nothing, and then gives no
// feedback either.
typedef bool (*key_action)(struct unit* p, int k);

static bool target_nearest(struct unit* p, int k)
{
  if (shifted(k))
    return false;
  p->target = get_nearest_enemy_target(SLOT_PLAYER);
  return true;
}

static bool target_next(struct unit*, int)
{
  get_next_target(SLOT_PLAYER);
  return true;
}

static bool target_previous(struct unit*, int)
{
  get_previous_target(SLOT_PLAYER);
  return true;
}

static bool target_none(struct unit* p, int)
{
  p->target = NO_TARGET;
  return true;
}

static bool toggle_guns(struct unit* p, int)
{
  p->gun = p->gun <= 1 ? 2 : 0;
  return true;
}

static bool next_stick_curve(struct unit*, int)
{
  stick.state++;
  if (stick.state > JOY_5)
    stick.state = JOY_1;
  return true;
}

static bool stop_ship(struct unit* p, int)
{
  p->speed_soll.z = 0;
  return true;
}

static bool full_speed(struct unit* p, int)
{
  p->speed_soll.z = MAX_PLAYER_SPEED;
  return true;
}

static bool match_target_speed(struct unit* p, int)
{
  // With no target this is unit 0: the player's own speed.
  if (p->target >= 0 && p->target < MAX_UNITS)
    p->speed_soll.z = unit[p->target].speed_ist.z;
  return true;
}

static bool speed_up(struct unit* p, int)
{
  p->speed_soll.z += 1;
  if (p->speed_soll.z > MAX_PLAYER_SPEED)
    p->speed_soll.z = MAX_PLAYER_SPEED;
  return true;
}

static bool slow_down(struct unit* p, int)
{
  p->speed_soll.z -= 1;
  if (p->speed_soll.z < 0)
    p->speed_soll.z = 0;
  return true;
}

static bool change_eye_separation(struct unit*, int k)
{
  if (shifted(k))
    init.aa -= 0.0005f;
  else
    init.aa += 0.0005f;
  init.an = init.aa / 2;
  return true;
}

// What the player hears and sees after a key took effect.
enum key_feedback { SILENT, CLICK, CLICK_NOISE };

struct key_command {
  int scancode;
  int lockout;  // ms; 0: the key acts on every press
  key_feedback feedback;
  key_action action;
};

// The key table.  Every other key in the buffer (the arrow keys of the
// keyboard stick, their auto-repeat, Escape) is passed over.
static const key_command KEYS[] = {
    {KEY_R, SWITCH_LOCKOUT, CLICK_NOISE, target_nearest},
    {KEY_T, SWITCH_LOCKOUT, CLICK_NOISE, target_next},
    {KEY_Y, SWITCH_LOCKOUT, CLICK_NOISE, target_previous},
    {KEY_O, SWITCH_LOCKOUT, CLICK, target_none},
    {KEY_X, SWITCH_LOCKOUT, CLICK, toggle_guns},
    {KEY_J, SWITCH_LOCKOUT, CLICK, next_stick_curve},
    {KEY_0, 0, SILENT, stop_ship},
    {KEY_BACKSPACE, 0, SILENT, full_speed},
    {KEY_ENTER, 0, SILENT, match_target_speed},
    {KEY_PLUS_PAD, STEP_LOCKOUT, SILENT, speed_up},
    {KEY_MINUS_PAD, STEP_LOCKOUT, SILENT, slow_down},
    {KEY_E, STEP_LOCKOUT, SILENT, change_eye_separation},
};

static const key_command* command_key(int scancode)
{
  for (const key_command& k : KEYS)
    if (k.scancode == scancode)
      return &k;
  return NULL;
}

static void handle_key(const key_command* k, int key)
{
  if (k->lockout > 0 && !take_lockout(k->lockout))
    return;
  if (!k->action(&unit[SLOT_PLAYER], key))
    return;
  if (k->feedback != SILENT)
    click();
  if (k->feedback == CLICK_NOISE)
    noise();
}

static void fire_from(signed char emitter)
{
  MATRIX_f m;

  get_object_matrix(SLOT_PLAYER, emitter, &m);
  start_shot(&m, SLOT_PLAYER, unit[SLOT_PLAYER].speed_ist.z, LASER);
}

// Button 1: single shots alternate between the guns, linked guns fire both
// at once, each at its cadence.
static void fire_lasers(void)
{
  struct unit* p = &unit[SLOT_PLAYER];
  MODEL* mod = &model[p->model];

  if (!(stick.b[0] && chrono_since(p->shotdelay) > 0))
    return;

  if (p->gun == 1) {
    fire_from(mod->remit);
    play_sound(sound[SOUND_GUN], 32, 32, 1000, 0);
    p->gun = 0;
    p->shotdelay = chrono_plus(chrono, SHOT_INTERVAL);
  } else if (p->gun == 0) {
    fire_from(mod->lemit);
    play_sound(sound[SOUND_GUN], 32, 228, 1000, 0);
    p->gun = 1;
    p->shotdelay = chrono_plus(chrono, SHOT_INTERVAL);
  } else if (p->gun == 2) {
    fire_from(mod->remit);
    fire_from(mod->lemit);
    play_sound(sound[SOUND_GUN], 32, 128, 1000, 0);
    p->shotdelay = chrono_plus(chrono, LINKED_SHOT_INTERVAL);
  }
}

// Button 2: a homing missile at the target, or a straight one when there is
// no target or button 4 is held.  Missiles share the laser's delay,
// MISSILE_LAG behind it.
static void fire_missile(void)
{
  struct unit* p = &unit[SLOT_PLAYER];
  MODEL* mod = &model[p->model];

  if (!(stick.b[1] && chrono_since(p->shotdelay) > MISSILE_LAG))
    return;

  if (mod->mounting01 != 0)
    q++;
  if (p->target != NO_TARGET && !button_pressed)
    start_missile(SLOT_PLAYER, mod->mounting01, p->target, AI_ATTACKING);
  else
    start_missile(SLOT_PLAYER, mod->mounting02, p->target, AI_DUMBFIRE);
  p->shotdelay = chrono;
}

// A press of button 4 that a double click took over: it picks nothing.
static bool button4_taken;
// Passes that have seen button 4 held since it went down.
static int button4_looks;

// Button 4: a short click picks the unit nearest the reticle; holding it
// shows the front view (and rolls instead of yawing). A press that only
// one pass saw is a click however long that pass took: a tap that fell
// between two slow looks cannot be told from a shorter one.
static void track_button4(void)
{
  if (button4_taken) {
    button4_taken = stick.b[3];
    return;
  }
  if (stick.b[3] && !button_pressed) {
    button_pressed = true;
    button_delay = chrono;
    button4_looks = 1;
  } else if (stick.b[3]) {
    button4_looks++;
  } else if (button_pressed) {
    button_pressed = false;
    if (chrono_since(button_delay) <= 299 || button4_looks == 1) {
      unit[SLOT_PLAYER].target = target_unit_near_reticule();
      mrauschen = chrono_plus(chrono, 120);
      play_sound(sound[SOUND_CLICK], 16, 128, 1000, 0);
    }
  }
}

// Button 3 (the mouse's middle double click): the nearest enemy, as R.  At
// a low frame rate the double click's first click may still be held, or
// not yet let go, in this pass: its pick by the reticle would come after
// this one, so it is dropped.
static void track_button3(void)
{
  static bool held;

  if (stick.b[2] && !held) {
    if (stick.b[3] || button_pressed) {
      button_pressed = false;
      button4_taken = true;
    }
    unit[SLOT_PLAYER].target = get_nearest_enemy_target(SLOT_PLAYER);
    click();
    noise();
  }
  held = stick.b[2];
}

// The mouse wheel sets the thrust, WHEEL_THRUST a notch (away from the
// player: more), from 0 to full.  A notch that would pass the target's
// speed stops on it, so the wheel matches the target's speed on its way.
void wheel_thrust(int notches)
{
  struct unit* p = &unit[SLOT_PLAYER];
  int step = notches > 0 ? 1 : -1;

  if (notches > WHEEL_NOTCHES_MAX)
    notches = WHEEL_NOTCHES_MAX;
  if (notches < -WHEEL_NOTCHES_MAX)
    notches = -WHEEL_NOTCHES_MAX;
  for (; notches != 0; notches -= step) {
    float from = p->speed_soll.z, to = from + step * WHEEL_THRUST;
    if (p->target != NO_TARGET) {
      float match = unit[p->target].speed_ist.z;
      if ((from < match && match < to) || (to < match && match < from))
        to = match;
    }
    if (to > MAX_PLAYER_SPEED)
      to = MAX_PLAYER_SPEED;
    if (to < 0)
      to = 0;
    p->speed_soll.z = to;
  }
}

static void steer(void)
{
  struct unit* p = &unit[SLOT_PLAYER];

  if (aim.on) {
    aim_input();
    steer_to_aim();
    return;
  }
  if (stick.b[3]) {
    p->wink_soll.y = 0;
    p->wink_soll.z = stick.axis[1] * 180;
  } else {
    p->wink_soll.y = stick.axis[1] * 180;
    p->wink_soll.z = 0;
  }
  p->wink_soll.x = stick.axis[0] * 180;
}

void user_input(void)
{
  input_delay = chrono_plus(input_delay, 1);

  // One command key per pass, taken from Allegro's key buffer, which keeps
  // every press however short.  Other keys are dropped on the way, so a
  // held arrow key's auto-repeat can neither delay nor push out a command.
  const key_command* command = NULL;

  dat.Key = 0;
  while (keypressed()) {
    int k = readkey();
    command = command_key(k >> 8);
    if (command) {
      dat.Key = k;
      break;
    }
  }
  if (command)
    handle_key(command, dat.Key);

  if (!stick.present)
    return;

  refresh_stick();
  wheel_thrust(stick.wheel);
  fire_lasers();
  fire_missile();
  track_button3();
  track_button4();
  steer();
}

int hum_pitch(float speed)
{
  // Kept within what the samples are made loop-safe for; never backwards.
  float pitch = speed * 5 + 1000;
  if (!(pitch <= MAX_SOUND_PITCH))
    return MAX_SOUND_PITCH;
  return pitch < 1 ? 1 : (int)pitch;
}

void proceed_player_ship(short u)
{
  MATRIX_f m;
  float x, y, z;

  turn_unit(u, true);

  if (sound[SOUND_HUM])
    adjust_sample(sound[SOUND_HUM], 8, 128, hum_pitch(unit[u].speed_ist.z), TRUE);

  apply_matrix_f(&camera.m, init.an, 0, 0, &x, &y, &z);
  camera.stereo.x = x;
  camera.stereo.y = y;
  camera.stereo.z = z;

  get_object_matrix(SLOT_PLAYER, model[unit[u].model].camera, &m);
  camera.pos.x = m.t[0];
  camera.pos.y = m.t[1];
  camera.pos.z = m.t[2];
}
