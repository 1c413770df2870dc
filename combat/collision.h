// Shots against units and units against units, with the consequences.
#ifndef COLLISION_H
#define COLLISION_H

void collision_check(void);
bool shot_collision_check(short u, short i);
bool ray_collision_check(short u1, short u2);
bool accurate_collision_check(short u0, short u1);

#endif
