// The player's keyboard and joystick controls and the player's ship.
#ifndef PLAYER_H
#define PLAYER_H

void user_input(void);
void proceed_player_ship(short u);

#endif
