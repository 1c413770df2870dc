// The docked ending. Nothing may happen to the ship once it is in: the
// world stands still under the message, and the passes only draw, so the
// window stays alive and an Escape still ends the game at once.
#include "ending.h"

#include <stdio.h>

#include "variablen.h"
#include "flight.h"
#include "frame.h"
#include "gameloop.h"

int docked_at = -1;
int docked_frames = 0;

static char time_text[32];

const char* flight_time_text(void)
{
  clock_text(flight_ms(docked_at >= 0 ? docked_at : chrono), time_text, sizeof(time_text));
  return time_text;
}

// The console line that closes a flight: how it ended, its time, the kills.
static void tell_flight_end(const char* how)
{
  printf("%s - flight time %s, kills %d\n", how, flight_time_text(), player_kills);
  fflush(stdout);
}

bool reached_station(void)
{
  if (flight_start < 0)
    flight_start = chrono;
  if (docked_at >= 0 || !check_col(&unit[SLOT_PLAYER].pos, &unit[SLOT_STATION].pos, 10.0f))
    return false;
  docked_at = chrono;
  tell_flight_end("Docked");
  return true;
}

void quit_flight(void)
{
  // Docked, the flight has been told already.
  if (docked_at < 0)
    tell_flight_end("Quit");
}

bool docked_pass(void)
{
  if (chrono - docked_at > DOCKED_SHOW_MS)
    return false;
  render();
  docked_frames++;
  return true;
}

void reset_ending(void)
{
  flight_start = -1;
  player_kills = 0;
  docked_at = -1;
  docked_frames = 0;
}
