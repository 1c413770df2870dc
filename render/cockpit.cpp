// Placeholder until this subsystem is built.
#include "cockpit.h"
#include "variablen.h"

void draw_cockpit(void) {}
void draw_scanner_point(VECTOR* heading) { (void)heading; }
void draw_monitor(short u) { (void)u; }
void draw_monitor2(void) {}
