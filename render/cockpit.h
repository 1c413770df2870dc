// The cockpit panel, the scanner scopes and the two monitors.
#ifndef COCKPIT_H
#define COCKPIT_H

#include "input3DO.h"

void draw_cockpit(void);
void draw_scanner_point(VECTOR* heading);
void draw_monitor(short u);
void draw_monitor2(void);

#endif
