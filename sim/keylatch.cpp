// Key presses seen between passes (see keylatch.h).
//
// The keyboard events arrive on Allegro's input thread; the game reads on
// the main thread.  Every field is an atomic written by one side only (the
// taken count by the game, the rest by the input thread).  The input thread
// counts a press before it marks the key down, and the game reads the down
// flag before the count, so a press the game sees as "down" is always in the
// count it reads with it: no press is reported twice.
#include "keylatch.h"

#include <atomic>
#include <allegro.h>

#include "variablen.h"

static std::atomic<int> latch_down[KEY_MAX];
static std::atomic<int> latch_down_at[KEY_MAX];
static std::atomic<int> latch_up_at[KEY_MAX];
static std::atomic<int> latch_presses[KEY_MAX];
static std::atomic<bool> latch_shifted[KEY_MAX];
static int latch_taken[KEY_MAX];

static void (*chained_callback)(int scancode);

void (*key_latch_probe)(int scancode);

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
    return;
  }
  // Shift belongs to the press: Ctrl or Alt held with it turn the typed
  // letter into a control code or nothing, and Shift may be up again by
  // the pass that reads the key.
  latch_shifted[k] = latch_down[KEY_LSHIFT] || latch_down[KEY_RSHIFT];
  if (!latch_down[k]) {
    latch_down_at[k] = chrono;
    latch_presses[k]++;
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
    latch_shifted[k] = false;
    latch_taken[k] = 0;
  }
}

void install_key_latch(void)
{
  if (keyboard_lowlevel_callback == latch_callback)
    return;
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

bool key_take_press(int scancode)
{
  if (!valid(scancode))
    return false;
  // The down flag first: a press that lands after this read is in the
  // count below and is taken now, not again at the next look.
  bool down = latch_down[scancode] != 0;
  if (key_latch_probe)
    key_latch_probe(scancode);
  int presses = latch_presses[scancode];
  bool fresh = presses != latch_taken[scancode];
  latch_taken[scancode] = presses;
  return fresh || down;
}

bool key_is_down(int scancode)
{
  return valid(scancode) && latch_down[scancode];
}

int key_down_time(int scancode)
{
  return valid(scancode) ? latch_down_at[scancode].load() : 0;
}

int key_up_time(int scancode)
{
  return valid(scancode) ? latch_up_at[scancode].load() : 0;
}

bool key_shifted(int scancode)
{
  return valid(scancode) && latch_shifted[scancode];
}

// Where the clock reading r lies after `from`, in ms (negative: before).
// Readings older than a minute count as a minute: a key held that long has
// long reached full deflection, and the sums stay small.
static int offset_from(int r, int from)
{
  int before = chrono_diff(from, r);
  return before > 60000 ? -60000 : -before;
}

float key_hold_sum(int k, int from, int to, float (*f)(int held_ms))
{
  float sum = 0;
  int end;

  if (!valid(k))
    return 0;
  // The down flag before the times: a press that lands after this read
  // is counted at the next look, never here from an older press's time.
  bool down = latch_down[k] != 0;
  if (key_latch_probe)
    key_latch_probe(k);
  // Every time is taken as its distance from `from`, so the clock's wrap
  // between two readings changes nothing.
  int span = chrono_diff(to, from);
  int up = offset_from(latch_up_at[k], from);
  int down_at = offset_from(latch_down_at[k], from);

  if (down)
    end = span;
  else if (up > 0 && up >= down_at)
    end = up;
  else
    return 0;
  // Events stamped by a clock that was later set back lie in the future.
  if (end > span)
    end = span;
  for (int t = (0 > down_at ? 0 : down_at) + 1; t <= end; t++)
    sum += f(t - down_at);
  return sum;
}

float hold_ramp(int held_ms, float first, int grow_after_ms, float growth, float top)
{
  float v;

  if (held_ms <= 0)
    return 0;
  v = first;
  if (held_ms > grow_after_ms)
    v += growth * (held_ms - grow_after_ms) / 1000.0f;
  return v < top ? v : top;
}
