// Damage, destruction and the freeing of unit slots.
#ifndef DAMAGE_H
#define DAMAGE_H

void damage_unit(short u, float damage);
void check_unit_death(short u);
void kill_unit(short u);

#endif
