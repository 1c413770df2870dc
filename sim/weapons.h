// Shots, missiles, target selection and the lead point.
#ifndef WEAPONS_H
#define WEAPONS_H

#include <allegro.h>

void start_shot(MATRIX_f* m, short property, float speed, char type);
void proceed_shot(void);
void start_missile(short u, short o, short target, char status);
// Both cycle over the active slots 1..31; with no unit but the player in
// play the target becomes 0 (none).
void get_next_target(short u);
void get_previous_target(short u);
short get_nearest_enemy_target(short u);
short target_unit_near_reticule(void);
// 0 when a shot can never reach the target (it outruns the shot) or the
// target is at the player: the lead point is then the target itself.
float time_to_impact(short u);
void calc_vorhalt(short u);

#endif
