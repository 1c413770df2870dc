// The window the game opens on the player's own display, and the monitor
// width measured from it.
#include "window.h"

#include <math.h>
#include <stdio.h>
#include <allegro.h>
#include <xalleg.h>

#include "variablen.h"
#include "gameloop.h"

// Edits `init` in place, and only where the request cannot stand: a window that fits the display
// keeps its size. Since `open_screen` passes the global settings, the change holds for the rest of
// the run.
void choose_screen(INIT* init, const DISPLAY_SIZE* display)
{
  if (init->fullscreen) {
    if (display->px_w < WINDOW_MIN_W || display->px_h < WINDOW_MIN_H) {
      printf("Screen: the desktop (%dx%d) is smaller than 640x480; using %dx%d in a window\n", display->px_w,
             display->px_h, default_setup.aufl_w, default_setup.aufl_h);
      init->fullscreen = false;
      init->aufl_w = default_setup.aufl_w;
      init->aufl_h = default_setup.aufl_h;
      return;
    }
    init->aufl_w = (short)display->px_w;
    init->aufl_h = (short)display->px_h;
    return;
  }
  // One axis too large replaces both, so 800x1200 on a 1920x1080 display falls back to the default
  // mode; a size equal to the display's passes.
  if (init->aufl_w > display->px_w || init->aufl_h > display->px_h) {
    printf("Screen: init.ini asks for %dx%d, larger than the screen (%dx%d); using %dx%d instead\n",
           init->aufl_w, init->aufl_h, display->px_w, display->px_h, default_setup.aufl_w,
           default_setup.aufl_h);
    init->aufl_w = default_setup.aufl_w;
    init->aufl_h = default_setup.aufl_h;
  }
}

bool plausible_display(const DISPLAY_SIZE* d)
{
  // Also keeps zeros out of the divisions below.
  if (d->px_w <= 0 || d->px_h <= 0 || d->mm_w <= 0 || d->mm_h <= 0)
    return false;
  // Pixels within a fifth of square: a size in other units than millimetres
  // (or one axis wrong) rarely keeps them so.
  double pitch_ratio = ((double)d->mm_w / d->px_w) / ((double)d->mm_h / d->px_h);
  // The bounds are reciprocals (1 / 0.8 = 1.25), so the test is equally strict whichever axis is
  // off.
  if (pitch_ratio < 0.8 || pitch_ratio > 1.25)
    return false;
  // 254 mm is 10 inches. A reported 16 x 9 mm at 1920x1080 has a pitch ratio of 1 and is caught
  // only here, its diagonal being about 18 mm.
  return hypot(d->mm_w, d->mm_h) >= 254.0;
}

float measured_width(const DISPLAY_SIZE* d, int window_w, char* said, int said_len)
{
  double mb;

  if (plausible_display(d)) {
    // Dividing by 1000.0 first keeps the whole product in floating point: 520 mm across 1920
    // pixels gives a 960 pixel window 0.26 m.
    mb = d->mm_w / 1000.0 * window_w / d->px_w;
    snprintf(
        said, said_len,
        "monitorwidth: %.3f m, measured: the screen is %d x %d mm at %d x %d pixels, the window %d pixels "
        "wide",
        mb, d->mm_w, d->mm_h, d->px_w, d->px_h, window_w);
  } else {
    // Pixels to inches to metres: 1920 pixels at 96 per inch are 20 inches, 0.508 m.
    mb = window_w * 0.0254 / FALLBACK_PPI;
    snprintf(said, said_len,
             "monitorwidth: the display reports no usable size (%d x %d mm at %d x %d pixels); assuming %.0f "
             "pixels per inch: %.3f m (put your picture's width in metres into init.ini for true depth)",
             d->mm_w, d->mm_h, d->px_w, d->px_h, FALLBACK_PPI, mb);
  }
  return (float)mb;
}

bool display_size(DISPLAY_SIZE* out)
{
  Display* x = _xwin.display;

  if (!system_driver || !x)
    return false;
  // Allegro's own X connection is borrowed here, so its lock is held while the screen is queried.
  XLOCK();
  int s = DefaultScreen(x);
  out->px_w = DisplayWidth(x, s);
  out->px_h = DisplayHeight(x, s);
  out->mm_w = DisplayWidthMM(x, s);
  out->mm_h = DisplayHeightMM(x, s);
  XUNLOCK();
  return true;
}

void open_screen(void)
{
  DISPLAY_SIZE display;
  // When this is false `display` stays unfilled, so both later uses test `known` first.
  bool known = display_size(&display);
  char said[256];

  if (known)
    choose_screen(&init, &display);
  init_gfx();
  // The window as it came: sizes follow it, even where the display gave
  // another than asked.
  init.aufl_w = (short)SCREEN_W;
  init.aufl_h = (short)SCREEN_H;
  printf("Screen: %dx%d, %s\n", SCREEN_W, SCREEN_H,
         gfx_driver && !gfx_driver->windowed ? "full screen" : "in a window");
  if (init.mb_auto && known) {
    set_viewing_width(&init, measured_width(&display, SCREEN_W, said, sizeof(said)));
    printf("%s\n", said);
  } else {
    set_viewing_width(&init, init.mb);
    printf("monitorwidth: %.3f m, from init.ini\n", init.mb);
  }
  printf("Glasses: %s, red filter over the %s eye\n",
         init.glasses == GLASSES_REDCYAN ? "red/cyan" : "red/blue", init.swap_eyes ? "right" : "left");
  // Output to a pipe or file is block-buffered; flushing makes these lines appear now rather than
  // when the buffer fills.
  fflush(stdout);
}
