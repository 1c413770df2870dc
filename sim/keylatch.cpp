// Key presses seen between passes (see keylatch.h).
//
// The keyboard events arrive on Allegro's input thread; the game reads on
// the main thread.  Each field is a plain int written by one side only (the
// taken count by the game, the rest by the input thread), so a read sees
// either the old or the new value, never a mix.
#include "keylatch.h"

#include <allegro.h>

#include "variablen.h"

static volatile int latch_down[KEY_MAX];
static volatile int latch_down_at[KEY_MAX];
static volatile int latch_up_at[KEY_MAX];
static volatile int latch_presses[KEY_MAX];
static int latch_taken[KEY_MAX];

static void (*chained_callback)(int scancode);

void key_latch_event(int scancode)
{
  int k = scancode & 0x7f;
  if (k <= 0 || k >= KEY_MAX)
    return;
  if (scancode & 0x80) {
    if (latch_down[k]) {
      latch_up_at[k] = chrono;
      latch_down[k] = 0;
    }
  } else if (!latch_down[k]) {
    latch_down_at[k] = chrono;
    latch_presses[k] = latch_presses[k] + 1;
    latch_down[k] = 1;
  }
}
END_OF_FUNCTION(key_latch_event)

static void latch_callback(int scancode)
{
  key_latch_event(scancode);
  if (chained_callback)
    chained_callback(scancode);
}
END_OF_FUNCTION(latch_callback)

void clear_key_latch(void)
{
  for (int k = 0; k < KEY_MAX; k++) {
    latch_down[k] = 0;
    latch_down_at[k] = 0;
    latch_up_at[k] = 0;
    latch_presses[k] = 0;
    latch_taken[k] = 0;
  }
}

void install_key_latch(void)
{
  if (keyboard_lowlevel_callback == latch_callback)
    return;
  LOCK_VARIABLE(latch_down);
  LOCK_VARIABLE(latch_down_at);
  LOCK_VARIABLE(latch_up_at);
  LOCK_VARIABLE(latch_presses);
  LOCK_FUNCTION(key_latch_event);
  LOCK_FUNCTION(latch_callback);
  clear_key_latch();
  chained_callback = keyboard_lowlevel_callback;
  keyboard_lowlevel_callback = latch_callback;
}

void remove_key_latch(void)
{
  if (keyboard_lowlevel_callback == latch_callback)
    keyboard_lowlevel_callback = chained_callback;
  chained_callback = NULL;
}

static bool valid(int k)
{
  return k > 0 && k < KEY_MAX;
}

bool key_latched(int scancode)
{
  if (!valid(scancode))
    return false;
  int presses = latch_presses[scancode];
  bool fresh = presses != latch_taken[scancode];
  latch_taken[scancode] = presses;
  return fresh || latch_down[scancode];
}

bool key_is_down(int scancode)
{
  return valid(scancode) && latch_down[scancode];
}

int key_down_time(int scancode)
{
  return valid(scancode) ? latch_down_at[scancode] : 0;
}

int key_up_time(int scancode)
{
  return valid(scancode) ? latch_up_at[scancode] : 0;
}
