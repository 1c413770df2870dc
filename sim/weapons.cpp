// Placeholder until this subsystem is built.
#include "weapons.h"
#include "variablen.h"

void start_shot(MATRIX_f* m, short property, float speed, char type) { (void)m; (void)property; (void)speed; (void)type; }
void proceed_shot(void) {}
void start_missile(short u, short o, short target, char status) { (void)u; (void)o; (void)target; (void)status; }
void get_next_target(short u) { (void)u; }
void get_previous_target(short u) { (void)u; }
short get_nearest_enemy_target(short u) { (void)u; return 0; }
short target_unit_near_reticule(void) { return 0; }
float time_to_impact(short u) { (void)u; return 0.0f; }
void calc_vorhalt(short u) { (void)u; }
