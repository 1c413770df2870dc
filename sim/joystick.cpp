// Joystick reading and calibration, and the keyboard stick.
//
// The game reads the first stick of the first joystick through Allegro.
// Most players have no analogue joystick, so the keyboard stick is an
// Allegro joystick driver of our own that turns the arrow keys into a
// stick whose axes glide towards full deflection while a key is held.  It
// is listed after the system's own drivers, so autodetection still picks a
// real joystick when one is plugged in.
#include "joystick.h"

#include <allegro.h>

#include "variablen.h"

// ---------------------------------------------------------------------------
// Reading the stick

void init_stick(void)
{
  stick.present = false;
  if (install_joystick(JOY_TYPE_AUTODETECT) != 0)
    return;
  if (num_joysticks == 0)
    return;

  poll_joystick();
  // Only the low byte of the rest position is kept.
  stick.cy = (signed char)joy[0].stick[0].axis[0].pos;
  stick.cx = (signed char)joy[0].stick[0].axis[1].pos;
  stick.cz = 0;
  stick.present = true;
}

// sign(v) * (|v| / 128)^n times 128: the divisor d is 128^((n-1)/n), so
// full deflection stays at 128 on every curve.
static float apply_curve(float v)
{
  float s = v > 0 ? 1.0f : -1.0f;

  switch (stick.state) {
  case JOY_1:
    break;
  case JOY_2:
    v = v / 11.3137085f;
    v = s * v * v;
    break;
  case JOY_3:
    v = v / 25.39841683f;
    v = v * v * v;
    break;
  case JOY_4:
    v = v / 38.05462768f;
    v = s * v * v * v * v;
    break;
  case JOY_5:
    v = v / 48.50293013f;
    v = v * v * v * v * v;
    break;
  default:
    break;
  }
  return v;
}

void refresh_stick(void)
{
  int i;

  poll_joystick();

  // Allegro reports a stick pushed away from the player as negative.
  stick.axis[0] = -(float)(joy[0].stick[0].axis[1].pos - stick.cx);
  stick.axis[1] = (float)(joy[0].stick[0].axis[0].pos - stick.cy);
  stick.axis[2] = (float)(joy[0].stick[0].axis[2].pos - stick.cz);

  for (i = 0; i < 4; i++)
    stick.b[i] = joy[0].button[i].b != 0;

  for (i = 0; i < 3; i++) {
    float v = stick.axis[i];
    if (v > -10 && v < 10)
      v = 0;
    v = apply_curve(v);
    stick.axis[i] = v / 128;
  }
}

// ---------------------------------------------------------------------------
// The keyboard stick

// Full deflection from the centre takes a quarter of a second, and so does
// the way back when the key is let go.
#define KBSTICK_RATE 512.0f

static float kbstick_pos[2];
static int kbstick_time;

static int kbstick_init(void);
static void kbstick_exit(void);
static int kbstick_poll(void);
static int kbstick_save_data(void) { return 0; }
static int kbstick_load_data(void) { return 0; }
static AL_CONST char* kbstick_calibrate_name(int n) { (void)n; return NULL; }
static int kbstick_calibrate(int n) { (void)n; return -1; }

static JOYSTICK_DRIVER keyboard_stick = {
  JOY_TYPE_KEYBOARD_STICK,
  "",
  "",
  "Keyboard stick",
  kbstick_init,
  kbstick_exit,
  kbstick_poll,
  kbstick_save_data,
  kbstick_load_data,
  kbstick_calibrate_name,
  kbstick_calibrate,
};

static const char* kbstick_axis_names[3] = { "X", "Y", "Throttle" };
static const char* kbstick_button_names[4] = { "Space", "Left Ctrl", "unused", "Left Alt" };

static int kbstick_init(void)
{
  JOYSTICK_INFO* j = &joy[0];
  int a, b;

  num_joysticks = 1;
  j->flags = JOYFLAG_ANALOGUE | JOYFLAG_SIGNED;
  j->num_sticks = 1;
  j->num_buttons = 4;
  j->stick[0].flags = JOYFLAG_DIGITAL | JOYFLAG_ANALOGUE | JOYFLAG_SIGNED;
  j->stick[0].num_axis = 3;
  j->stick[0].name = "Arrow keys";
  for (a = 0; a < 3; a++) {
    j->stick[0].axis[a].pos = 0;
    j->stick[0].axis[a].d1 = 0;
    j->stick[0].axis[a].d2 = 0;
    j->stick[0].axis[a].name = kbstick_axis_names[a];
  }
  for (b = 0; b < 4; b++) {
    j->button[b].b = 0;
    j->button[b].name = kbstick_button_names[b];
  }

  kbstick_pos[0] = kbstick_pos[1] = 0;
  kbstick_time = chrono;
  return 0;
}

static void kbstick_exit(void)
{
  num_joysticks = 0;
}

// Moves one axis towards where its two keys point (both or neither: the
// centre) by the time passed, never past it.
static float kbstick_glide(float pos, int minus_key, int plus_key, float step)
{
  float soll = 0;

  if (key[minus_key] && !key[plus_key])
    soll = -128;
  else if (key[plus_key] && !key[minus_key])
    soll = 128;

  if (pos < soll) {
    pos += step;
    if (pos > soll)
      pos = soll;
  } else if (pos > soll) {
    pos -= step;
    if (pos < soll)
      pos = soll;
  }
  return pos;
}

static int kbstick_poll(void)
{
  JOYSTICK_STICK_INFO* s = &joy[0].stick[0];
  int now = chrono;
  int elapsed = now - kbstick_time;
  float step;
  int a;

  // The clock only runs forward; a reset clock restarts the measurement.
  if (elapsed < 0)
    elapsed = 0;
  kbstick_time = now;
  step = KBSTICK_RATE * elapsed / 1000.0f;

  // Up pushes the stick away from the player: a negative position.
  kbstick_pos[0] = kbstick_glide(kbstick_pos[0], KEY_LEFT, KEY_RIGHT, step);
  kbstick_pos[1] = kbstick_glide(kbstick_pos[1], KEY_UP, KEY_DOWN, step);

  for (a = 0; a < 2; a++) {
    s->axis[a].pos = (int)kbstick_pos[a];
    s->axis[a].d1 = s->axis[a].pos < -64;
    s->axis[a].d2 = s->axis[a].pos > 64;
  }
  s->axis[2].pos = 0;
  s->axis[2].d1 = s->axis[2].d2 = 0;

  joy[0].button[0].b = key[KEY_SPACE] != 0;
  joy[0].button[1].b = key[KEY_LCONTROL] != 0;
  joy[0].button[2].b = 0;
  joy[0].button[3].b = key[KEY_ALT] != 0;
  return 0;
}

// The system's own drivers first, then the keyboard stick, then "none".
#define MAX_STICK_DRIVERS 16
static _DRIVER_INFO stick_driver_list[MAX_STICK_DRIVERS];
static _DRIVER_INFO* (*system_joystick_drivers)(void);
static SYSTEM_DRIVER* stick_system;

static _DRIVER_INFO* keyboard_stick_drivers(void)
{
  return stick_driver_list;
}

void install_keyboard_stick(void)
{
  _DRIVER_INFO* system_list;
  int i, n;

  // Without a running Allegro there is nothing to register with.
  if (!system_driver)
    return;
  if (system_driver->joystick_drivers == keyboard_stick_drivers)
    return;

  if (system_driver->joystick_drivers)
    system_list = system_driver->joystick_drivers();
  else
    system_list = _joystick_driver_list;

  n = 0;
  for (i = 0; system_list && system_list[i].driver && n < MAX_STICK_DRIVERS - 3; i++) {
    if (system_list[i].id == JOY_TYPE_NONE)
      continue;
    stick_driver_list[n++] = system_list[i];
  }
  stick_driver_list[n++] = { JOY_TYPE_KEYBOARD_STICK, &keyboard_stick, TRUE };
  stick_driver_list[n++] = { JOY_TYPE_NONE, &joystick_none, TRUE };
  stick_driver_list[n] = { 0, NULL, 0 };

  system_joystick_drivers = system_driver->joystick_drivers;
  stick_system = system_driver;
  system_driver->joystick_drivers = keyboard_stick_drivers;
}

void remove_keyboard_stick(void)
{
  if (stick_system && stick_system->joystick_drivers == keyboard_stick_drivers)
    stick_system->joystick_drivers = system_joystick_drivers;
  stick_system = NULL;
}
