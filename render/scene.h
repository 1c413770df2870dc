// The 3D scene of one eye: stars, explosions, shots, units, markers.
#ifndef SCENE_H
#define SCENE_H

#include <alleggl.h>

extern float sinus10[36][2];
extern GLubyte circleindex[36];

void render_pipeline(char c);
void draw_unit(short u, char c);
void draw_object(short mod, short o, char c);
void draw_unit_lines(short u);
void draw_object_lines(short mod, short o);
void init_stars(void);
void draw_stars(bool c);
void init_sinus10(void);
void draw_marker(float scale);
void draw_circle(float scale);
// One explosion's particle cloud, and the ring of an explosion on a monitor.
void draw_explode(int j, char c);
void draw_circle_explode(float scale);
// Unit u's live engine outlines.
void draw_engine_outline(short u, bool c);
// Palette entry of an outline of the given age in ms: 15 when new, one
// darker every 25 ms, held at 0 for stale outlines.
int engine_outline_colour(int age);

#endif
