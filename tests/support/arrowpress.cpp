/*
 * Turns one look's arrow presses into down and up events on the key latch, timed by the
 * millisecond steps.
 */
#include "arrowpress.h"

#include <allegro.h>

#include "keylatch.h"

static void down(int k) { key_latch_event(k); }
static void up(int k) { key_latch_event(k | 0x80); }

void press_arrows(int kx, int press_x, int ky, int press_y, bool fine, int look_ms,
                  const std::function<void(int)>& step)
{
  if (fine)
    down(KEY_LSHIFT);
  if (press_x)
    down(kx);
  if (press_y)
    down(ky);
  for (int ms = 1; ms <= look_ms; ms++) {
    step(1);
    // A press longer than look_ms is still down on return.
    if (ms == press_x)
      up(kx);
    if (ms == press_y)
      up(ky);
  }
  if (fine)
    up(KEY_LSHIFT);
}
