// The player's keyboard and joystick controls and the player's ship.
#ifndef PLAYER_H
#define PLAYER_H

void user_input(void);
// Turns of the mouse wheel (notches, away from the player positive) on the
// commanded speed.
void wheel_thrust(int notches);
void proceed_player_ship(short u);

#endif
