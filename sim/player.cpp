// The player's keyboard and joystick controls and the player's ship.
//
// The keyboard sets speed, targets, gun mode, stick curve and eye
// separation; turning and firing need the joystick (or the keyboard stick).
#include "player.h"

#include <allegro.h>

#include "variablen.h"
#include "motion.h"
#include "joystick.h"
#include "sound.h"
#include "weapons.h"

#define MAX_PLAYER_SPEED 90.0f

static void click(void)
{
  play_sound(sound[SOUND_CLICK], 32, 128, 1000, 0);
}

// The target monitor shows noise for a moment after a target change.
static void noise(void)
{
  mrauschen = chrono + 130;
}

// A key with a lockout acts only once the previous one has run out; the
// lockout is taken even when the key then does nothing.
static bool take_lockout(int ms)
{
  if (!(chrono > input_delay))
    return false;
  input_delay = chrono + ms;
  return true;
}

// Keys of the key table; every other key in the buffer (the arrow keys of
// the keyboard stick, their auto-repeat, Escape) is passed over.
static bool command_key(int scancode)
{
  switch (scancode) {
  case KEY_R: case KEY_T: case KEY_Y: case KEY_O: case KEY_X: case KEY_J:
  case KEY_0: case KEY_BACKSPACE: case KEY_ENTER:
  case KEY_PLUS_PAD: case KEY_MINUS_PAD: case KEY_E:
    return true;
  default:
    return false;
  }
}

// Whether Shift was down when the buffered key was pressed.  Allegro keeps
// the letter as typed (upper case with Shift, turned round by Caps Lock), so a
// quick Shift+E counts as Shift+E even when Shift is up again by the pass
// that reads it.
static bool shifted(int k)
{
  int ascii = k & 0xff;
  bool upper = ascii >= 'A' && ascii <= 'Z';
  bool caps = (key_shifts & KB_CAPSLOCK_FLAG) != 0;
  return upper != caps;
}

static void handle_key(int k)
{
  struct unit* p = &unit[SLOT_PLAYER];
  int scancode = k >> 8;

  switch (scancode) {
  case KEY_R:
    if (!take_lockout(100))
      break;
    if (!shifted(k)) {
      p->target = get_nearest_enemy_target(SLOT_PLAYER);
      click();
      noise();
    }
    break;
  case KEY_T:
    if (!take_lockout(100))
      break;
    get_next_target(SLOT_PLAYER);
    click();
    noise();
    break;
  case KEY_Y:
    if (!take_lockout(100))
      break;
    get_previous_target(SLOT_PLAYER);
    click();
    noise();
    break;
  case KEY_O:
    if (!take_lockout(100))
      break;
    p->target = NO_TARGET;
    click();
    break;
  case KEY_X:
    if (!take_lockout(100))
      break;
    p->gun = p->gun <= 1 ? 2 : 0;
    click();
    break;
  case KEY_J:
    if (!take_lockout(100))
      break;
    stick.state++;
    if (stick.state > JOY_5)
      stick.state = JOY_1;
    click();
    break;
  case KEY_0:
    p->speed_soll.z = 0;
    break;
  case KEY_BACKSPACE:
    p->speed_soll.z = MAX_PLAYER_SPEED;
    break;
  case KEY_ENTER:
    // With no target this is unit 0: the player's own speed.
    if (p->target >= 0 && p->target < MAX_UNITS)
      p->speed_soll.z = unit[p->target].speed_ist.z;
    break;
  case KEY_PLUS_PAD:
    if (!take_lockout(30))
      break;
    p->speed_soll.z += 1;
    if (p->speed_soll.z > MAX_PLAYER_SPEED)
      p->speed_soll.z = MAX_PLAYER_SPEED;
    break;
  case KEY_MINUS_PAD:
    if (!take_lockout(30))
      break;
    p->speed_soll.z -= 1;
    if (p->speed_soll.z < 0)
      p->speed_soll.z = 0;
    break;
  case KEY_E:
    if (!take_lockout(30))
      break;
    if (shifted(k))
      init.aa -= 0.0005f;
    else
      init.aa += 0.0005f;
    init.an = init.aa / 2;
    break;
  default:
    break;
  }
}

static void fire_from(signed char emitter)
{
  MATRIX_f m;

  get_object_matrix(SLOT_PLAYER, emitter, &m);
  start_shot(&m, SLOT_PLAYER, unit[SLOT_PLAYER].speed_ist.z, LASER);
}

// Button 1: single shots alternate between the guns every 400 ms, linked
// guns fire both every 800 ms.
static void fire_lasers(void)
{
  struct unit* p = &unit[SLOT_PLAYER];
  MODEL* mod = &model[p->model];

  if (!(stick.b[0] && chrono - p->shotdelay > 0))
    return;

  if (p->gun == 1) {
    fire_from(mod->remit);
    play_sound(sound[SOUND_GUN], 32, 32, 1000, 0);
    p->gun = 0;
    p->shotdelay = chrono + 400;
  } else if (p->gun == 0) {
    fire_from(mod->lemit);
    play_sound(sound[SOUND_GUN], 32, 228, 1000, 0);
    p->gun = 1;
    p->shotdelay = chrono + 400;
  } else if (p->gun == 2) {
    fire_from(mod->remit);
    fire_from(mod->lemit);
    play_sound(sound[SOUND_GUN], 32, 128, 1000, 0);
    p->shotdelay = chrono + 800;
  }
}

// Button 2: a homing missile at the target, or a straight one when there is
// no target or button 4 is held.  Missiles share the laser's delay, 250 ms
// behind it.
static void fire_missile(void)
{
  struct unit* p = &unit[SLOT_PLAYER];
  MODEL* mod = &model[p->model];

  if (!(stick.b[1] && chrono - p->shotdelay > 250))
    return;

  if (mod->mounting01 != 0)
    q++;
  if (p->target != NO_TARGET && !button_pressed)
    start_missile(SLOT_PLAYER, mod->mounting01, p->target, AI_ATTACKING);
  else
    start_missile(SLOT_PLAYER, mod->mounting02, p->target, AI_DUMBFIRE);
  p->shotdelay = chrono;
}

// Button 4: a short click picks the unit nearest the reticle; holding it
// shows the front view (and rolls instead of yawing).
static void track_button4(void)
{
  if (stick.b[3] && !button_pressed) {
    button_pressed = true;
    button_delay = chrono;
  } else if (!stick.b[3] && button_pressed) {
    button_pressed = false;
    if (chrono - button_delay <= 299) {
      unit[SLOT_PLAYER].target = target_unit_near_reticule();
      mrauschen = chrono + 120;
      play_sound(sound[SOUND_CLICK], 16, 128, 1000, 0);
    }
  }
}

static void steer(void)
{
  struct unit* p = &unit[SLOT_PLAYER];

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
  input_delay += 1;

  // One command key per pass, taken from Allegro's key buffer, which keeps
  // every press however short.  Other keys are dropped on the way, so a
  // held arrow key's auto-repeat can neither delay nor push out a command.
  dat.Key = 0;
  while (keypressed()) {
    int k = readkey();
    if (command_key(k >> 8)) {
      dat.Key = k;
      break;
    }
  }
  if (dat.Key != 0)
    handle_key(dat.Key);

  if (!stick.present)
    return;

  refresh_stick();
  fire_lasers();
  fire_missile();
  track_button4();
  steer();
}

void proceed_player_ship(short u)
{
  MATRIX_f m;
  float x, y, z;

  turn_unit(u, true);

  if (sound[SOUND_HUM])
    adjust_sample(sound[SOUND_HUM], 8, 128, (int)(unit[u].speed_ist.z * 5 + 1000), TRUE);

  apply_matrix_f(&camera.m, init.an, 0, 0, &x, &y, &z);
  camera.stereo.x = x;
  camera.stereo.y = y;
  camera.stereo.z = z;

  get_object_matrix(SLOT_PLAYER, model[unit[u].model].camera, &m);
  camera.pos.x = m.t[0];
  camera.pos.y = m.t[1];
  camera.pos.z = m.t[2];
}
