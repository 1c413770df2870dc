// The end of a flight into the station's centre: "Docked", the time of the
// flight and the player's kills stay in the view for two seconds while the
// window goes on drawing, then the game ends.
#ifndef ENDING_H
#define ENDING_H

#include "flight.h"  // flight_start, player_kills, docked

// How long the docked message stays, in milliseconds.
#define DOCKED_SHOW_MS 2000

// The end test after a pass: true (and the console told the flight time and
// the kills) when the ship has just reached the station's centre.
bool reached_station(void);
// Escape ends the flight: the console tells its time and the kills, unless
// the ship has docked and told them already.
void quit_flight(void);
// One pass while docked: the still world under the message; false once
// the message has stood its time.
bool docked_pass(void);
// Back to a flight not yet begun, without kills (a new world).
void reset_ending(void);

#endif
