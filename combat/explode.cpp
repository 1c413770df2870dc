// Placeholder until this subsystem is built.
#include "explode.h"
#include "variablen.h"

void init_explode(void) {}
void start_explode(VECTOR* pos, MATRIX_f* m, float* speed, char property, bool dir, VECTOR* vdir) { (void)pos; (void)m; (void)speed; (void)property; (void)dir; (void)vdir; }
void proceed_explode(void) {}
void draw_explode(int j, char c) { (void)j; (void)c; }
void draw_circle_explode(float scale) { (void)scale; }
