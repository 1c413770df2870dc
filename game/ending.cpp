// The docked ending. Nothing may happen to the ship once it is in: the
// world stands still under the message, and the passes only draw, so the
// window stays alive and an Escape still ends the game at once.
#include "ending.h"

#include <stdio.h>

#include "variablen.h"
#include "flight.h"
#include "frame.h"
#include "maths.h"

// The console line that closes a flight: how it ended, its time, the kills.
static void tell_flight_end(const char* how)
{
  printf("%s - flight time %s, kills %d\n", how, flight_time_text(), player_kills);
  fflush(stdout);
}

bool reached_station(void)
{
  if (!flight_begun) {
    flight_start = chrono;
    flight_begun = true;
  }
  if (docked || !check_col(&unit[SLOT_PLAYER].pos, &unit[SLOT_STATION].pos, 10.0f))
    return false;
  docked_at = chrono;
  docked = true;
  tell_flight_end("Docked");
  return true;
}

void quit_flight(void)
{
  // Docked, the flight has been told already.
  if (!docked)
    tell_flight_end("Quit");
}

bool docked_pass(void)
{
  if (chrono_since(docked_at) > DOCKED_SHOW_MS)
    return false;
  render();
  docked_frames++;
  return true;
}

void reset_ending(void)
{
  flight_begun = false;
  player_kills = 0;
  last_kill = {};
  docked = false;
  docked_frames = 0;
}
