// The end of a flight into the station's centre: "Docked" and the time of
// the flight stay in the view for two seconds while the window goes on
// drawing, then the game ends.
#ifndef ENDING_H
#define ENDING_H

// How long the docked message stays, in milliseconds.
#define DOCKED_SHOW_MS 2000

// chrono at the end of the flight's first pass, once it has begun. Every
// clock reading is valid, the negative ones after the wrap too, so the
// flags say whether there is one.
extern bool flight_begun;
extern int flight_start;
// chrono when the ship docked, once it has.
extern bool docked;
extern int docked_at;
// Frames drawn with the docked message so far.
extern int docked_frames;

// The end test after a pass: true (and the console told) when the ship has
// just reached the station's centre.
bool reached_station(void);
// One pass while docked: the still world under the message; false once
// the message has stood its time.
bool docked_pass(void);
// The flight's duration as "m:ss.t".
const char* flight_time_text(void);
// Back to a flight not yet begun (a new world).
void reset_ending(void);

#endif
