// Placeholder until this subsystem is built.
#include "collision.h"
#include "variablen.h"

void collision_check(void) {}
bool shot_collision_check(short u, short i) { (void)u; (void)i; return false; }
bool ray_collision_check(short u1, short u2) { (void)u1; (void)u2; return false; }
bool accurate_collision_check(short u0, short u1) { (void)u0; (void)u1; return false; }
