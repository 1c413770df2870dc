// The cockpit panel, the scanner scopes and the two monitors.
#ifndef COCKPIT_H
#define COCKPIT_H

#include "input3DO.h"
#include "panel.h"

// Screen column where a panel section's picture column 0 lands: 0 for the
// left section, the centring shift for the middle one, the extra width for
// the right one (the width beyond the scaled 640 columns).
int section_offset(int section);

// Where a panel place lands on the screen, in OpenGL window pixels (from
// the bottom left), grown by the panel's scale.
void panel_place(const panel_rect* r, int* x, int* y, int* w, int* h);

void draw_cockpit(void);
// Releases the picture a scaled panel is put together in (after the loop).
void release_panel_canvas(void);
void draw_scanner_point(VECTOR* heading);
void draw_monitor(short u);
void draw_monitor2(void);

// The target view's viewport, projection and look-at towards unit u, as
// draw_monitor sets them; returns the vertical field of view in degrees.
float set_target_view(short u);

#endif
