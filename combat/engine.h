// Engine outlines: short-lived wireframe snapshots of a unit's engine part.
#ifndef ENGINE_H
#define ENGINE_H

void start_engine_outline(short u);
void proceed_engine_outline(short u);
void draw_engine_outline(short u, bool c);
// Drops all of unit u's outlines: a dead unit leaves none to a replacement.
void clear_engine_outlines(short u);
// Palette entry of an outline of the given age in ms: 15 when new, one
// darker every 25 ms, held at 0 for stale outlines.
int engine_outline_colour(int age);

#endif
