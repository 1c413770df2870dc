// Damage, destruction and the freeing of unit slots.
#ifndef DAMAGE_H
#define DAMAGE_H

void damage_unit(short u, float damage);
// Destroys u when it is vulnerable and its hull is used up, and brings in
// its replacement; true when it did. The slot may then hold the replacement.
bool check_unit_death(short u);
void kill_unit(short u);

#endif
