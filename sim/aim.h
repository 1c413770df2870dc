// Mouse aim: the player points where the nose should go (with the mouse or
// the arrow keys), and the ship's own controller turns the nose there.
//
// Everything here is a plain function of the aim record (variablen.h) and
// the player's ship, so a test or a pilot program can point the aim and
// step the player exactly as the game does.
#ifndef AIM_H
#define AIM_H

#include <allegro.h>
#include "input3DO.h"

// The aim keys move the aim at AIM_KEY_RATE degrees a second at first, and
// from AIM_KEY_GROW_AFTER ms of hold on ever faster by AIM_KEY_GROWTH
// degrees a second per second, up to AIM_KEY_MAX_RATE; Shift (fine aim)
// multiplies the rate by AIM_KEY_FINE.
#define AIM_KEY_RATE 30.0f
#define AIM_KEY_GROW_AFTER 300
#define AIM_KEY_GROWTH 120.0f
#define AIM_KEY_MAX_RATE 180.0f
#define AIM_KEY_FINE 0.25f

// The aim on the nose, nothing left to roll.
void aim_reset(void);
// Moves the aim by angles (radians) to the right and up, as seen from the
// cockpit: about the ship's own up and right axes.
void aim_turn(float right, float up);
// Points the aim along a world direction (any length but zero).
void aim_point(const VECTOR* dir);
// The aim in the ship's own frame (the nose is -z), unit length.
void aim_local(VECTOR* out);
// Angle from the nose to the aim, radians.
float aim_error(void);

// Rate of the aim keys (degrees a second) after a key has been held this long.
float aim_key_rate(int held_ms);
// The mouse's moves and the aim keys since the last pass: they move the aim,
// or, while stick button 4 is held, left and right roll the ship.
void aim_input(void);
// The player's turn commands (wink_soll) that bring the nose onto the aim in
// the least time the turn ramp and FULL_TURN_RATE allow, without passing it.
void steer_to_aim(void);
// The fastest turn rate (binary degrees a second) at which, after turning
// for one more pass of dt seconds, the ship can still stop within e binary
// degrees.
float braking_rate(float e, float dt);

#endif
