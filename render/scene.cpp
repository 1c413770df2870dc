// Placeholder until this subsystem is built.
#include "scene.h"
#include "variablen.h"

float sinus10[36][2];
GLubyte circleindex[36];
void render_pipeline(char c) { (void)c; }
void draw_unit(short u, char c) { (void)u; (void)c; }
void draw_object(short mod, short o, char c) { (void)mod; (void)o; (void)c; }
void draw_unit_lines(short u) { (void)u; }
void draw_object_lines(short mod, short o) { (void)mod; (void)o; }
void init_stars(void) {}
void draw_stars(bool c) { (void)c; }
void init_sinus10(void) {}
void draw_marker(float scale) { (void)scale; }
void draw_circle(float scale) { (void)scale; }
