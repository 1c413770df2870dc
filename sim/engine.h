// Engine outlines: short-lived wireframe snapshots of a unit's engine part.
#ifndef ENGINE_H
#define ENGINE_H

void start_engine_outline(short u);
void proceed_engine_outline(short u);
// Drops all of unit u's outlines: a dead unit leaves none to a replacement.
void clear_engine_outlines(short u);

#endif
