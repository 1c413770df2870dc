// Shots, missiles, target selection and the lead point.
#ifndef WEAPONS_H
#define WEAPONS_H

#include <allegro.h>

// Gun cadences in milliseconds, for the player and the AI alike: one gun
// fires at most every SHOT_INTERVAL, both guns linked every
// LINKED_SHOT_INTERVAL, and a missile waits MISSILE_LAG past the laser's
// next allowed shot.
#define SHOT_INTERVAL 400
#define LINKED_SHOT_INTERVAL 800
#define MISSILE_LAG 250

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
