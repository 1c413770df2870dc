// Placeholder until this subsystem is built.
#include "motion.h"
#include "variablen.h"

void accelerate(float soll, float* ist, float a) { (void)soll; (void)ist; (void)a; }
void translate_unit(short u) { (void)u; }
void turn_unit(short u, bool player) { (void)u; (void)player; }
void spin_unit(short u) { (void)u; }
void get_heading(MATRIX_f* m, VECTOR* pos0, VECTOR* pos1, VECTOR* out) { (void)m; (void)pos0; (void)pos1; (void)out; }
void get_headings(void) {}
void invert_matrix(MATRIX_f* in, MATRIX_f* out) { (void)in; (void)out; }
void calc_objects(short u, short o, VECTOR* pos) { (void)u; (void)o; (void)pos; }
void get_object_matrix(short u, short o, MATRIX_f* m) { (void)u; (void)o; *m = identity_matrix_f; }
void add_movement(short u, char o, char axis, float trans, float speed, int delay) { (void)u; (void)o; (void)axis; (void)trans; (void)speed; (void)delay; }
void proceed_movements(void) {}
