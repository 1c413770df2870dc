// Placeholder until this subsystem is built.
#include "damage.h"
#include "variablen.h"

void damage_unit(short u, float damage) { (void)u; (void)damage; }
void check_unit_death(short u) { (void)u; }
void kill_unit(short u) { (void)u; }
