// The window the game opens on the player's own display: the size init.ini
// asks for when the display can give it, the whole desktop for
// fullscreen = 1, and the monitor width measured from the display for
// monitorwidth = auto. The console says what was used.
#ifndef WINDOW_H
#define WINDOW_H

#include "inputINI.h"

// What the display says about its screen: pixels and millimetres.
struct DISPLAY_SIZE {
  int px_w, px_h;
  int mm_w, mm_h;
};

// The pixels per inch assumed where the display reports no usable size.
#define FALLBACK_PPI 96.0

// Before the screen opens: a full screen takes the desktop's size; a window
// larger than the desktop is refused, said on the console, and the default
// mode taken instead.
void choose_screen(INIT* init, const DISPLAY_SIZE* display);

// Whether the display's millimetres can be believed: none missing, pixels
// about square, and a screen of at least 10 inches across (a projector or a
// TV says 0 mm, some panels their aspect ratio in centimetres, 16 x 9).
bool plausible_display(const DISPLAY_SIZE* display);

// The visible width in metres of a window `window_w` pixels wide: the
// screen's width in millimetres times the window's share of its pixels, or
// at FALLBACK_PPI when the display's size is not plausible. Writes to
// `said` the console line that tells which, and why.
float measured_width(const DISPLAY_SIZE* display, int window_w, char* said, int said_len);

// The X server's screen, once Allegro has opened the display; false
// without one.
bool display_size(DISPLAY_SIZE* out);

// Chooses the size, opens the screen and settles the monitor width (the
// measured one for auto, or init.ini's), saying on the console what it used.
void open_screen(void);

#endif
