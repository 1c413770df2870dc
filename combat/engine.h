// Engine outlines: short-lived wireframe snapshots of a unit's engine part.
#ifndef ENGINE_H
#define ENGINE_H

void start_engine_outline(short u);
void proceed_engine_outline(short u);
void draw_engine_outline(short u, bool c);
// Palette entry of an outline of the given age in ms: 15 when new, one
// darker every 25 ms, held at 0 for stale outlines.
int engine_outline_colour(int age);

#endif
