// The flight's own record: when it began, the fighters the player shot
// down and whether it has docked, for the console, the frame and the ending.
#ifndef FLIGHT_H
#define FLIGHT_H

// chrono at the end of the flight's first pass, once it has begun. Every
// clock reading is valid, the negative ones after the wrap too, so the flag
// says whether there is one.
extern bool flight_begun;
extern int flight_start;
// Enemy fighters the player has shot down in this flight.
extern int player_kills;
// The player's last kill, for the notice on the panel: when (chrono), a
// friend or not, and the fighter's model name ("kelpa1").
struct kill_notice {
  bool told;
  bool friendly;
  int at;
  char name[32];
};
extern struct kill_notice last_kill;
// How long the notice of a kill stands, ms.
#define KILL_NOTICE_MS 3000
// chrono when the ship docked, once it has (the flag says whether there is
// one, as for the start). The frame shows the docked message from then on.
extern bool docked;
extern int docked_at;
// Frames drawn with the docked message so far.
extern int docked_frames;

// Milliseconds of flight up to the clock value `at`: 0 before the flight
// began or for a time before its start.
int flight_ms(int at);
// ms milliseconds as "m:ss.t" into text (size bytes).
void clock_text(int ms, char* text, int size);
// The flight's duration up to now, or up to docking, as "m:ss.t".
const char* flight_time_text(void);
// A fighter of model `mod` and party `party` was destroyed by unit `by` (a
// shot's firer or a missile's launcher). When that is the player, the
// console tells it with the flight time; an enemy counts as a kill.
void count_kill(short by, short mod, short party);

#endif
