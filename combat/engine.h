// Engine outlines: short-lived wireframe snapshots of a unit's engine part.
#ifndef ENGINE_H
#define ENGINE_H

void start_engine_outline(short u);
void proceed_engine_outline(short u);
void draw_engine_outline(short u, bool c);

#endif
