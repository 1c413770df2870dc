// The flight's own record: its start, the player's kills, and its times.
#include "flight.h"

#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include "variablen.h"

bool flight_begun = false;
int flight_start = 0;
int player_kills = 0;
struct kill_notice last_kill;
bool docked = false;
int docked_at = 0;
int docked_frames = 0;

static char time_text[32];

int flight_ms(int at)
{
  if (!flight_begun)
    return 0;
  // A difference of whole clock values, right across the clock's wrap.
  int ms = (int)((uint32_t)at - (uint32_t)flight_start);
  return ms < 0 ? 0 : ms;
}

void clock_text(int ms, char* text, int size)
{
  int tenths = (ms < 0 ? 0 : ms) / 100;
  snprintf(text, (size_t)size, "%d:%02d.%d", tenths / 600, tenths / 10 % 60, tenths % 10);
}

const char* flight_time_text(void)
{
  clock_text(flight_ms(docked ? docked_at : chrono), time_text, sizeof(time_text));
  return time_text;
}

// The model's name as its file gives it: "3do/kelpa1.3do" is "kelpa1".
static void model_name(short mod, char* name, int size)
{
  const char* file = mod >= 0 && mod < MODEL_COUNT ? model_files[mod] : "?";
  const char* slash = strrchr(file, '/');
  const char* start = slash ? slash + 1 : file;
  const char* dot = strchr(start, '.');
  int n = dot ? (int)(dot - start) : (int)strlen(start);

  snprintf(name, (size_t)size, "%.*s", n, start);
}

void count_kill(short by, short mod, short party)
{
  char name[32], at[16];

  if (by != SLOT_PLAYER)
    return;
  model_name(mod, name, sizeof(name));
  clock_text(flight_ms(chrono), at, sizeof(at));
  last_kill.told = true;
  last_kill.friendly = party != PARTY_ENEMY;
  last_kill.at = chrono;
  snprintf(last_kill.name, sizeof(last_kill.name), "%s", name);
  // Only enemies count; a friend lost to the player's fire is told too.
  if (party == PARTY_ENEMY) {
    player_kills++;
    printf("Kill: enemy fighter %s at %s (%d so far)\n", name, at, player_kills);
  } else {
    printf("Friendly fire: %s shot down at %s\n", name, at);
  }
  fflush(stdout);
}
