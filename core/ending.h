// The end of a flight into the station's centre: "Docked", the time of the
// flight and the player's kills stay in the view for two seconds while the
// window goes on drawing, then the game ends.
#ifndef ENDING_H
#define ENDING_H

#include "flight.h"  // flight_start, player_kills

// How long the docked message stays, in milliseconds.
#define DOCKED_SHOW_MS 2000

// chrono when the ship docked, once it has (every clock reading is valid,
// the negative ones after the wrap too, so the flag says whether there is one).
extern bool docked;
extern int docked_at;
// Frames drawn with the docked message so far.
extern int docked_frames;

// The end test after a pass: true (and the console told the flight time and
// the kills) when the ship has just reached the station's centre.
bool reached_station(void);
// Escape ends the flight: the console tells its time and the kills, unless
// the ship has docked and told them already.
void quit_flight(void);
// One pass while docked: the still world under the message; false once
// the message has stood its time.
bool docked_pass(void);
// The flight's duration as "m:ss.t".
const char* flight_time_text(void);
// Back to a flight not yet begun, without kills (a new world).
void reset_ending(void);

#endif
