// The docked ending. Nothing may happen to the ship once it is in: the
// world stands still under the message, and the passes only draw, so the
// window stays alive and an Escape still ends the game at once.
#include "ending.h"

#include <stdio.h>

#include "variablen.h"
#include "frame.h"
#include "gameloop.h"

bool flight_begun = false;
int flight_start = 0;
bool docked = false;
int docked_at = 0;
int docked_frames = 0;

static char time_text[32];

const char* flight_time_text(void)
{
  int end = docked ? docked_at : chrono;
  int ms = chrono_diff(end, flight_begun ? flight_start : 0);
  if (ms < 0)
    ms = 0;
  int tenths = ms / 100;
  snprintf(time_text, sizeof(time_text), "%d:%02d.%d", tenths / 600, tenths / 10 % 60, tenths % 10);
  return time_text;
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
  printf("Docked - flight time %s\n", flight_time_text());
  fflush(stdout);
  return true;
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
  docked = false;
  docked_frames = 0;
}
