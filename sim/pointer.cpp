// The hidden pointer of mouse aim (see pointer.h).
//
// A pointer held in the window stops at its edge, and what the hand moves
// on beyond it is lost.  At a low frame rate one frame's stroke can reach
// the edge, so looking once a frame is not enough: Allegro's input thread,
// which reads the X events about a hundred times a second whatever the
// frame rate, also looks where the pointer stands, counts its distance from
// the window's centre as the hand's move and moves it back by as much.  The
// way back is a relative move, so a move that arrives between the look and
// the way back is kept for the next look: no mickey is counted twice or
// lost, unless the hand moves the pointer across half the window within
// the input thread's 10 ms.
#include "pointer.h"

#include <atomic>
#include <allegro.h>
#ifdef ALLEGRO_WITH_XWINDOWS
#include <xalleg.h>
#include <allegro/platform/aintunix.h>
#endif

// The hand's moves counted and not yet taken, in pixels.
static std::atomic<int> moved_x, moved_y;
static std::atomic<bool> held;
// Where the pointer is brought back to: the window's centre, in its pixels.
static int centre_x, centre_y;

#ifdef ALLEGRO_WITH_XWINDOWS

// Under Allegro's X lock: counts the pointer's distance from the centre and
// moves it back by as much.
static void recentre(void)
{
  Window root, child;
  int root_x, root_y, x, y;
  unsigned int buttons;

  if (!held || !_xwin.display || !_xwin.window)
    return;
  // Allegro's own way back, to where it takes the window's centre to be
  // after every so many moves, would cut across ours.
  _xwin.mouse_warped = 0;
  if (!XQueryPointer(_xwin.display, _xwin.window, &root, &child, &root_x, &root_y, &x, &y, &buttons))
    return;
  int dx = x - centre_x, dy = y - centre_y;
  if (dx == 0 && dy == 0)
    return;
  moved_x += dx;
  moved_y += dy;
  XWarpPointer(_xwin.display, None, None, 0, 0, 0, 0, -dx, -dy);
  XFlush(_xwin.display);
}

static void recentre_in_background(int threaded)
{
  (void)threaded;
  XLOCK();
  recentre();
  XUNLOCK();
}

static bool background_on;

bool pointer_hold(bool hold)
{
  bool done = !hold;

  XLOCK();
  if (_xwin.display && _xwin.window) {
    if (hold) {
      centre_x = (SCREEN_W > 0 ? SCREEN_W : 640) / 2;
      centre_y = (SCREEN_H > 0 ? SCREEN_H : 480) / 2;
      done = XGrabPointer(_xwin.display, _xwin.window, False,
                          PointerMotionMask | ButtonPressMask | ButtonReleaseMask, GrabModeAsync,
                          GrabModeAsync, _xwin.window, None, CurrentTime) == GrabSuccess;
      if (done) {
        // The jump into the window is no move of the hand.
        XWarpPointer(_xwin.display, None, _xwin.window, 0, 0, 0, 0, centre_x, centre_y);
        XSync(_xwin.display, False);
        moved_x = 0;
        moved_y = 0;
      }
    } else {
      XUngrabPointer(_xwin.display, CurrentTime);
      XFlush(_xwin.display);
    }
    held = hold && done;
  }
  XUNLOCK();
  if (held && !background_on && _unix_bg_man)
    background_on = _unix_bg_man->register_func(recentre_in_background) == 0;
  else if (!held && background_on) {
    _unix_bg_man->unregister_func(recentre_in_background);
    background_on = false;
  }
  return done;
}

void pointer_take_moves(int* dx, int* dy)
{
  if (!held) {
    // Not held (no window yet): Allegro's own count of the moves.
    *dx = *dy = 0;
    if (mouse_driver)
      get_mouse_mickeys(dx, dy);
    return;
  }
  XLOCK();
  recentre();
  XUNLOCK();
  *dx = moved_x.exchange(0);
  *dy = moved_y.exchange(0);
}

#else

bool pointer_hold(bool hold)
{
  held = hold;
  return true;
}

void pointer_take_moves(int* dx, int* dy)
{
  *dx = *dy = 0;
  if (mouse_driver)
    get_mouse_mickeys(dx, dy);
}

#endif
