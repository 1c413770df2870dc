// Joystick reading and calibration, the keyboard stick and the mouse stick.
//
// The game reads the first stick of the first joystick through Allegro.
// Most players have no analogue joystick, so Allegro joystick drivers of our
// own stand in for one: the aim stick (the mouse and the arrow keys move an
// aim that the ship turns onto by itself, aim.cpp), the keyboard stick
// (arrow keys) and the mouse stick (the pointer's offset from the view's
// centre).  The one chosen in init.ini is listed after the system's own
// drivers, so autodetection still picks a real joystick when one is plugged
// in.
#include "joystick.h"

#include <math.h>
#include <atomic>
#include <allegro.h>

#include "variablen.h"
#include "aim.h"
#include "keylatch.h"
#include "layout.h"
#include "pointer.h"

// ---------------------------------------------------------------------------
// Reading the stick

// One of our own sticks is the stick.
static bool own_stick(void)
{
  int id = joystick_driver ? joystick_driver->id : 0;
  return id == JOY_TYPE_KEYBOARD_STICK || id == JOY_TYPE_MOUSE_STICK || id == JOY_TYPE_AIM_STICK;
}

// The mouse wheel's position at the last reading.
static int wheel_seen;

// The keyboard stick's deflections (right, pushed away) of its last poll.
static float kbstick_deflection_now[2];

void init_stick(void)
{
  stick.present = false;
  if (install_joystick(JOY_TYPE_AUTODETECT) != 0)
    return;
  if (num_joysticks == 0)
    return;

  stick.cx = stick.cy = stick.cz = 0;
  stick.present = true;
  // Our own sticks rest at 0 by their making: an arrow key held, or the
  // pointer off the centre, while the game starts is a deflection, not a
  // new centre.
  if (own_stick())
    return;
  poll_joystick();
  // Only the low byte of the rest position is kept.
  stick.cy = (signed char)joy[0].stick[0].axis[0].pos;
  stick.cx = (signed char)joy[0].stick[0].axis[1].pos;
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
  stick.wheel = 0;
  if (mouse_driver && joystick_driver &&
      (joystick_driver->id == JOY_TYPE_MOUSE_STICK || joystick_driver->id == JOY_TYPE_AIM_STICK)) {
    int z = mouse_z;
    stick.wheel = z - wheel_seen;
    wheel_seen = z;
  }

  // The keyboard stick commands its deflection itself, exactly: neither
  // the dead zone nor the curve (nor the whole raw steps) change it, so
  // fine aim is the same fraction on every curve and J leaves it alone.
  if (joystick_driver && joystick_driver->id == JOY_TYPE_KEYBOARD_STICK) {
    stick.axis[0] = kbstick_deflection_now[1];
    stick.axis[1] = kbstick_deflection_now[0];
    stick.axis[2] = 0;
    return;
  }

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
//
// The ship's turn rate follows the stick only at 180 binary degrees per
// second squared, so a stick that jumps to full deflection makes every turn
// overshoot.  The keyboard stick therefore commands a small deflection at
// first and more the longer a key is held; letting go centres it at once.
// A tap then nudges the nose by a few degrees, a hold swings it round, and
// Shift (fine aim) divides the deflection by four for tracking.
//
// What the stick reports at a poll is the mean of that deflection over the
// time since the previous poll, rebuilt from the key events of the latch:
// a tap that begins and ends between two passes still counts for its length.

static int kbstick_time;

float kbstick_deflection(int held_ms)
{
  return hold_ramp(held_ms, KBSTICK_FIRST, KBSTICK_GROW_AFTER, KBSTICK_GROWTH, 1.0f);
}

// Mean deflection one key commanded over the milliseconds (from, to].
static float kbstick_key_mean(int k, int from, int to)
{
  int span = chrono_diff(to, from);
  if (span <= 0) {  // no time has passed: the deflection of this moment
    // The down flag before the press time (see keylatch.cpp).
    if (!key_is_down(k))
      return 0;
    int down_at = key_down_time(k);
    int held = chrono_diff(to, down_at);
    return kbstick_deflection(held > 0 ? held : 1);
  }
  return key_hold_sum(k, from, to, kbstick_deflection) / span;
}

// Fine aim while Shift is held, and for a tap that went down with Shift.
static float kbstick_fine(int k)
{
  bool shift = key_is_down(KEY_LSHIFT) || key_is_down(KEY_RSHIFT);
  return shift || (!key_is_down(k) && key_shifted(k)) ? KBSTICK_FINE : 1.0f;
}

// Raw stick position that the current response curve turns back into
// deflection d, for whoever reads Allegro's joy[] (the game itself reads
// the deflection, see refresh_stick).
static int kbstick_position(float d)
{
  static const int exponent[5] = {1, 2, 3, 4, 5};
  float s = d < 0 ? -1.0f : 1.0f;
  int n = (stick.state >= JOY_1 && stick.state <= JOY_5) ? exponent[(int)stick.state] : 1;
  float p;

  if (d == 0)
    return 0;
  p = 128.0f * powf(fabsf(d), 1.0f / n);
  if (p > 128)
    p = 128;
  // Never inside the reader's dead zone: a deflection is never lost.
  if (p < 10)
    p = 10;
  return (int)(s * p + 0.5f * s);
}

static int kbstick_init(void);
static void kbstick_exit(void);
static int kbstick_poll(void);
static int stick_save_data(void)
{
  return 0;
}
static int stick_load_data(void)
{
  return 0;
}
static AL_CONST char* stick_calibrate_name(int n)
{
  (void)n;
  return NULL;
}
static int stick_calibrate(int n)
{
  (void)n;
  return -1;
}

static JOYSTICK_DRIVER keyboard_stick = {
    JOY_TYPE_KEYBOARD_STICK,
    "",
    "",
    "Keyboard stick",
    kbstick_init,
    kbstick_exit,
    kbstick_poll,
    stick_save_data,
    stick_load_data,
    stick_calibrate_name,
    stick_calibrate,
};

static const char* stick_axis_names[3] = {"X", "Y", "Throttle"};
static const char* kbstick_button_names[4] = {"Space", "Left Ctrl", "unused", "Left Alt"};
static const char* msstick_button_names[4] = {"Left", "Right", "Middle double click", "Middle"};

static void describe_stick(const char* name, const char** buttons)
{
  JOYSTICK_INFO* j = &joy[0];
  int a, b;

  num_joysticks = 1;
  j->flags = JOYFLAG_ANALOGUE | JOYFLAG_SIGNED;
  j->num_sticks = 1;
  j->num_buttons = 4;
  j->stick[0].flags = JOYFLAG_DIGITAL | JOYFLAG_ANALOGUE | JOYFLAG_SIGNED;
  j->stick[0].num_axis = 3;
  j->stick[0].name = name;
  for (a = 0; a < 3; a++) {
    j->stick[0].axis[a].pos = 0;
    j->stick[0].axis[a].d1 = 0;
    j->stick[0].axis[a].d2 = 0;
    j->stick[0].axis[a].name = stick_axis_names[a];
  }
  for (b = 0; b < 4; b++) {
    j->button[b].b = 0;
    j->button[b].name = buttons[b];
  }
}

static void set_axes(int h, int v)
{
  JOYSTICK_STICK_INFO* s = &joy[0].stick[0];
  int a;

  s->axis[0].pos = h;
  s->axis[1].pos = v;
  s->axis[2].pos = 0;
  for (a = 0; a < 3; a++) {
    s->axis[a].d1 = s->axis[a].pos < -64;
    s->axis[a].d2 = s->axis[a].pos > 64;
  }
}

static int kbstick_init(void)
{
  install_key_latch();
  describe_stick("Arrow keys", kbstick_button_names);
  kbstick_time = chrono;
  kbstick_deflection_now[0] = kbstick_deflection_now[1] = 0;
  return 0;
}

static void kbstick_exit(void)
{
  num_joysticks = 0;
}

static int kbstick_poll(void)
{
  int now = chrono;
  int from = kbstick_time;
  float h, v;

  // The clock only runs forward; a reset clock restarts the measurement,
  // and a long stall counts its last second only.
  if (chrono_diff(now, from) < 0)
    from = now;
  if (chrono_diff(now, from) > 1000)
    from = chrono_plus(now, -1000);
  kbstick_time = now;

  h = kbstick_key_mean(KEY_RIGHT, from, now) * kbstick_fine(KEY_RIGHT) -
      kbstick_key_mean(KEY_LEFT, from, now) * kbstick_fine(KEY_LEFT);
  // Up pushes the stick away from the player: a negative position.
  v = kbstick_key_mean(KEY_DOWN, from, now) * kbstick_fine(KEY_DOWN) -
      kbstick_key_mean(KEY_UP, from, now) * kbstick_fine(KEY_UP);
  kbstick_deflection_now[0] = h;
  kbstick_deflection_now[1] = -v;
  set_axes(kbstick_position(h), kbstick_position(v));

  joy[0].button[0].b = key_take_press(KEY_SPACE);
  joy[0].button[1].b = key_take_press(KEY_LCONTROL);
  joy[0].button[2].b = 0;
  joy[0].button[3].b = key_take_press(KEY_ALT);
  return 0;
}

// ---------------------------------------------------------------------------
// The mouse stick
//
// The pointer's offset from the view's centre (where the nose points, above
// the cockpit panel) is the stick's deflection: half the view's height away
// is full deflection (further is held there), and the pointer marks where
// the nose goes (above the centre: nose up).  Clicks are latched like key
// presses, so a click between two passes fires.

static std::atomic<int> msstick_clicks[3];
static int msstick_taken[3];
static void (*chained_mouse_callback)(int flags);

// The middle button's second press within DOUBLE_CLICK_MS of its first is
// a double click: stick button 3 (the nearest enemy), not a second press of
// button 4.  Both are told apart where the press comes in, so a double
// click between two passes is never taken for button 4.
#define DOUBLE_CLICK_MS 400
static std::atomic<int> middle_down_at;
static std::atomic<bool> middle_first;    // a first press may get its second
static std::atomic<bool> middle_held;     // button 4 held by the middle button
static std::atomic<int> msstick_doubles;  // double clicks so far
static int msstick_doubles_taken;

static void msstick_callback(int flags)
{
  if (flags & MOUSE_FLAG_LEFT_DOWN)
    msstick_clicks[0]++;
  if (flags & MOUSE_FLAG_RIGHT_DOWN)
    msstick_clicks[1]++;
  if (flags & MOUSE_FLAG_MIDDLE_DOWN) {
    int now = chrono;
    if (middle_first && chrono_diff(now, middle_down_at) <= DOUBLE_CLICK_MS) {
      middle_first = false;
      msstick_doubles++;
    } else {
      middle_first = true;
      middle_down_at = now;
      middle_held = true;
      msstick_clicks[2]++;
    }
  }
  if (flags & MOUSE_FLAG_MIDDLE_UP)
    middle_held = false;
  if (chained_mouse_callback)
    chained_mouse_callback(flags);
}
END_OF_FUNCTION(msstick_callback)

// A double click of the middle button since the last look (each once).
static bool msstick_double_click(void)
{
  int doubles = msstick_doubles;
  bool fresh = doubles != msstick_doubles_taken;
  msstick_doubles_taken = doubles;
  return fresh;
}

// A button held now, or clicked since the last look (each click once).
// The buttons held are read before the clicks, as the latch does.
static bool msstick_button(int i, int held)
{
  int clicks = msstick_clicks[i];
  bool fresh = clicks != msstick_taken[i];
  msstick_taken[i] = clicks;
  return fresh || held;
}

// Counts the clicks (and the wheel's notches) from now on; the ones before
// are taken.
static void listen_to_clicks(void)
{
  LOCK_FUNCTION(msstick_callback);
  for (int i = 0; i < 3; i++)
    msstick_taken[i] = msstick_clicks[i];
  msstick_doubles_taken = msstick_doubles;
  wheel_seen = mouse_z;
  if (mouse_callback != msstick_callback) {
    chained_mouse_callback = mouse_callback;
    mouse_callback = msstick_callback;
  }
}

static void stop_listening_to_clicks(void)
{
  if (mouse_callback == msstick_callback)
    mouse_callback = chained_mouse_callback;
  chained_mouse_callback = NULL;
}

static int msstick_init(void);
static void msstick_exit(void);
static int msstick_poll(void);

static JOYSTICK_DRIVER mouse_stick = {
    JOY_TYPE_MOUSE_STICK,
    "",
    "",
    "Mouse stick",
    msstick_init,
    msstick_exit,
    msstick_poll,
    stick_save_data,
    stick_load_data,
    stick_calibrate_name,
    stick_calibrate,
};

// The view's centre and half its height, in window pixels: the screen
// above the cockpit panel.
static void view_centre(int* x, int* y, int* half_height)
{
  int w = SCREEN_W > 0 ? SCREEN_W : 640;
  int h = SCREEN_H > 0 ? SCREEN_H : 480;

  h -= panel_rows(w, h);

  if (h < 2)
    h = 2;
  *x = w / 2;
  *y = h / 2;
  *half_height = h / 2;
}

static int msstick_init(void)
{
  int x, y, half;

  if (!mouse_driver && install_mouse() < 0)
    return -1;
  describe_stick("Mouse", msstick_button_names);
  // The system's own arrow shows where the nose is heading.  Without it
  // Allegro hides the pointer and keeps a position of its own, summed from
  // the mouse's moves, that the player cannot see.
  enable_hardware_cursor();
  if (screen)
    show_os_cursor(MOUSE_CURSOR_ARROW);
  // The pointer starts at the view's centre, the stick's rest.
  view_centre(&x, &y, &half);
  if (SCREEN_W > 0 && SCREEN_H > 0)
    position_mouse(x, y);
  listen_to_clicks();
  return 0;
}

static void msstick_exit(void)
{
  stop_listening_to_clicks();
  num_joysticks = 0;
}

int mouse_stick_position(int offset, int half_height)
{
  long p;

  if (half_height <= 0)
    return 0;
  p = (long)offset * 128 / half_height;
  if (p > 128)
    p = 128;
  if (p < -128)
    p = -128;
  return (int)p;
}

static int msstick_poll(void)
{
  int x, y, half, buttons;

  if (mouse_needs_poll())
    poll_mouse();
  buttons = mouse_b;
  view_centre(&x, &y, &half);
  // Pointer above the centre: the stick pulled back (a positive position),
  // which lifts the nose.
  set_axes(mouse_stick_position(mouse_x - x, half), mouse_stick_position(y - mouse_y, half));

  joy[0].button[0].b = msstick_button(0, buttons & 1);
  joy[0].button[1].b = msstick_button(1, buttons & 2);
  joy[0].button[2].b = msstick_double_click();
  joy[0].button[3].b = msstick_button(2, middle_held);
  return 0;
}

// ---------------------------------------------------------------------------
// The aim stick
//
// The mouse's moves and the arrow keys move the aim (aim.cpp), and the
// ship's own controller turns the nose onto it; this driver only tells the
// game that the aim is the stick, and gives it the buttons of both hands:
// Space or the left button, Left Ctrl or the right button, Left Alt or the
// middle button.  The pointer is hidden and held in the window, and
// brought back to its centre as it moves (pointer.cpp), so that the mouse
// moves the aim however far it goes.

static const char* aimstick_button_names[4] = {"Space / Left", "Left Ctrl / Right", "Middle double click",
                                               "Left Alt / Middle"};
static bool aimstick_mouse;

static bool pointer_held;

static int aimstick_init(void);
static void aimstick_exit(void);
static int aimstick_poll(void);

static JOYSTICK_DRIVER aim_stick = {
    JOY_TYPE_AIM_STICK,
    "",
    "",
    "Aim stick",
    aimstick_init,
    aimstick_exit,
    aimstick_poll,
    stick_save_data,
    stick_load_data,
    stick_calibrate_name,
    stick_calibrate,
};

static int aimstick_init(void)
{
  int mx, my;

  install_key_latch();
  // Without a mouse the arrow keys alone move the aim.
  aimstick_mouse = mouse_driver || install_mouse() >= 0;
  describe_stick("Aim", aimstick_button_names);
  if (aimstick_mouse) {
    if (screen)
      show_os_cursor(MOUSE_CURSOR_NONE);
    listen_to_clicks();
    // Moves before the start are not the player's aim.
    get_mouse_mickeys(&mx, &my);
  }
  pointer_held = aimstick_mouse && screen && pointer_hold(true);
  aim.on = true;
  aim.held = pointer_held;
  aim_reset();
  return 0;
}

static void aimstick_exit(void)
{
  if (pointer_held)
    pointer_hold(false);
  pointer_held = false;
  aim.held = false;
  if (aimstick_mouse)
    stop_listening_to_clicks();
  aim.on = false;
  num_joysticks = 0;
}

static int aimstick_poll(void)
{
  int buttons = 0;
  bool mouse[3] = {false, false, false};
  bool double_click = false;

  if (aimstick_mouse) {
    if (mouse_needs_poll())
      poll_mouse();
    buttons = mouse_b;
    for (int i = 0; i < 2; i++)
      mouse[i] = msstick_button(i, buttons & (1 << i));
    mouse[2] = msstick_button(2, middle_held);
    double_click = msstick_double_click();
    // The window may not have been up to take the pointer at the start.
    if (!pointer_held && screen)
      aim.held = pointer_held = pointer_hold(true);
  }
  set_axes(0, 0);
  // Both hands are always looked at: each latch takes its own presses.
  bool space = key_take_press(KEY_SPACE), ctrl = key_take_press(KEY_LCONTROL), alt = key_take_press(KEY_ALT);
  joy[0].button[0].b = space || mouse[0];
  joy[0].button[1].b = ctrl || mouse[1];
  joy[0].button[2].b = double_click;
  joy[0].button[3].b = alt || mouse[2];
  return 0;
}

// ---------------------------------------------------------------------------
// Registering our stick with Allegro

// The system's own drivers first, then our stick, then "none".
#define MAX_STICK_DRIVERS 16
static _DRIVER_INFO stick_driver_list[MAX_STICK_DRIVERS];
static _DRIVER_INFO* (*system_joystick_drivers)(void);
static SYSTEM_DRIVER* stick_system;

static _DRIVER_INFO* own_stick_drivers(void)
{
  return stick_driver_list;
}

static void install_own_stick(int id, JOYSTICK_DRIVER* driver)
{
  _DRIVER_INFO* system_list;
  int i, n;

  // Without a running Allegro there is nothing to register with.
  if (!system_driver)
    return;
  if (system_driver->joystick_drivers != own_stick_drivers) {
    system_joystick_drivers = system_driver->joystick_drivers;
    stick_system = system_driver;
  }

  if (system_joystick_drivers)
    system_list = system_joystick_drivers();
  else
    system_list = _joystick_driver_list;

  n = 0;
  for (i = 0; system_list && system_list[i].driver && n < MAX_STICK_DRIVERS - 3; i++) {
    if (system_list[i].id == JOY_TYPE_NONE)
      continue;
    stick_driver_list[n++] = system_list[i];
  }
  stick_driver_list[n++] = {id, driver, TRUE};
  stick_driver_list[n++] = {JOY_TYPE_NONE, &joystick_none, TRUE};
  stick_driver_list[n] = {0, NULL, 0};

  system_driver->joystick_drivers = own_stick_drivers;
}

void install_keyboard_stick(void)
{
  install_own_stick(JOY_TYPE_KEYBOARD_STICK, &keyboard_stick);
}

void install_mouse_stick(void)
{
  install_own_stick(JOY_TYPE_MOUSE_STICK, &mouse_stick);
}

void install_aim_stick(void)
{
  install_own_stick(JOY_TYPE_AIM_STICK, &aim_stick);
}

void remove_keyboard_stick(void)
{
  if (stick_system && stick_system->joystick_drivers == own_stick_drivers)
    stick_system->joystick_drivers = system_joystick_drivers;
  stick_system = NULL;
  system_joystick_drivers = NULL;
}
