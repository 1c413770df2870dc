// The cockpit panel, the scanner scopes and the two monitors.
#ifndef COCKPIT_H
#define COCKPIT_H

#include "input3DO.h"

void draw_cockpit(void);
void draw_scanner_point(VECTOR* heading);
void draw_monitor(short u);
void draw_monitor2(void);

// The target view's viewport, projection and look-at towards unit u, as
// draw_monitor sets them; returns the vertical field of view in degrees.
float set_target_view(short u);

#endif
