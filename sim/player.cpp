// Placeholder until this subsystem is built.
#include "player.h"
#include "variablen.h"

void user_input(void) {}
void proceed_player_ship(short u) { (void)u; }
