// Shots, missiles, target selection and the lead point.
#ifndef WEAPONS_H
#define WEAPONS_H

#include <allegro.h>

void start_shot(MATRIX_f* m, short property, float speed, char type);
void proceed_shot(void);
void start_missile(short u, short o, short target, char status);
void get_next_target(short u);
void get_previous_target(short u);
short get_nearest_enemy_target(short u);
short target_unit_near_reticule(void);
float time_to_impact(short u);
void calc_vorhalt(short u);

#endif
