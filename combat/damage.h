// Damage and destruction: a unit's shield and hull, its death and replacement.
#ifndef DAMAGE_H
#define DAMAGE_H

void damage_unit(short u, float damage);
// Destroys u when it is vulnerable and its hull is used up, and brings in
// its replacement; true when it did. The slot may then hold the replacement.
bool check_unit_death(short u);

#endif
