// Flying into the station's centre ends the game: the real world, the real
// window, the ship steered pass by pass through the keyboard stick.
#include <gtest/gtest.h>

#include <math.h>
#include <stdio.h>
#include <stdlib.h>

#include <string>

#include <allegro.h>

#include "testwin.h"
#include "render_fixtures.h"
#include "ending.h"
#include "frame.h"
#include "variablen.h"
#include "gameloop.h"
#include "maths.h"
#include "joystick.h"
#include "keylatch.h"
#include "motion.h"

namespace {

// Moves one stick axis towards `want` with its two keys, as a player's hand
// would: the key towards it while it is off, neither once it is there.
void servo(int minus_key, int plus_key, float now, float want)
{
  const int keys[2] = { minus_key, plus_key };
  const bool down[2] = { now > want + 0.02f, now < want - 0.02f };
  // Pressed and let go as the keyboard reports it to the key latch.
  for (int i = 0; i < 2; i++)
    if (key_is_down(keys[i]) != down[i])
      key_latch_event(down[i] ? keys[i] : keys[i] | 0x80);
}

float clampf(float v, float lo, float hi) { return fminf(hi, fmaxf(lo, v)); }

TEST(Endgame, FlyingIntoTheStationCentreEndsTheGame)
{
  if (!open_game_window())
    GTEST_SKIP() << "no X display";
  clear_world();
  ASSERT_TRUE(load_real_world());
  install_keyboard_stick();
  init_stick();
  ASSERT_TRUE(stick.present) << "the keyboard stick must stand in for a joystick";
  stick.state = JOY_1;

  bool ended = false;
  int passes = 0;
  float closest = 1e9f;
  for (passes = 0; passes < 6000 && !ended; passes++) {
    VECTOR h;
    get_heading(&unit[0].m, &unit[0].pos, &unit[SLOT_STATION].pos, &h);
    float dx = unit[SLOT_STATION].pos.x - unit[0].pos.x;
    float dy = unit[SLOT_STATION].pos.y - unit[0].pos.y;
    float dz = unit[SLOT_STATION].pos.z - unit[0].pos.z;
    float dist = sqrtf(dx * dx + dy * dy + dz * dz);
    closest = fminf(closest, dist);

    // The station displaced to the ship's right gives a negative x: stick to
    // the right; displaced upwards a negative y: stick pulled back.
    float yaw = clampf(-h.x * 3.0f, -0.4f, 0.4f);
    float pitch = clampf(h.y * 3.0f, -0.4f, 0.4f);
    if (h.z < 0.0f)
      yaw = h.x > 0.0f ? -0.4f : 0.4f;
    servo(KEY_LEFT, KEY_RIGHT, stick.axis[1], yaw);
    servo(KEY_DOWN, KEY_UP, stick.axis[0], pitch);

    // Full thrust far out, slower near the centre; the speed keys as a
    // player presses them.
    float wanted = fminf(90.0f, fmaxf(8.0f, dist / 3.0f));
    if ((passes & 1) == 0) {
      if (unit[0].speed_soll.z < wanted - 1.0f)
        simulate_keypress(KEY_PLUS_PAD << 8);
      else if (unit[0].speed_soll.z > wanted + 1.0f)
        simulate_keypress(KEY_MINUS_PAD << 8);
    }

    if (getenv("ENDGAME_TRACE") && passes % 200 == 0)
      fprintf(stderr, "pass %d dist %.1f h %.3f %.3f %.3f speed %.1f/%.1f axis %.2f %.2f\n", passes, dist, h.x, h.y,
             h.z, unit[0].speed_ist.z, unit[0].speed_soll.z, stick.axis[0], stick.axis[1]);
    chrono += 20;
    ended = !game_pass();
  }
  EXPECT_TRUE(ended) << "closest approach " << closest << " after " << passes << " passes";
  EXPECT_TRUE(check_col(&unit[0].pos, &unit[SLOT_STATION].pos, 10.0f));
}

TEST(Endgame, TouchingTheStationHullDoesNotEndTheGame)
{
  if (!open_game_window())
    GTEST_SKIP() << "no X display";
  clear_world();
  ASSERT_TRUE(load_real_world());
  // Right at the outer rim, far from the centre's cube.
  unit[0].pos = unit[SLOT_STATION].pos;
  unit[0].pos.x += model[5].size / 2.0f - 5.0f;
  unit[0].speed_soll.z = 0;
  unit[0].speed_ist.z = 0;
  for (int i = 0; i < 20; i++) {
    chrono += 10;
    ASSERT_TRUE(game_pass()) << "ended at pass " << i;
  }
}

}  // namespace

namespace {

// The ship put right at the station's centre, the rest of the world as
// the scenario starts it.
bool ship_at_the_station_centre(void)
{
  if (!open_game_window())
    return false;
  clear_world();
  reset_ending();
  if (!load_real_world())
    return false;
  unit[0].pos = unit[SLOT_STATION].pos;
  unit[0].pos.x += 3.0f;
  unit[0].speed_soll.z = 0;
  unit[0].speed_ist.z = 0;
  init_sinus10();
  return true;
}

bool message_plate(Rgb c) { return c.r == 16 && c.g == 18 && c.b == 20; }
bool message_text(Rgb c) { return abs(c.r - 200) <= 2 && abs(c.g - 255) <= 2 && c.b <= 2; }
bool message_small_text(Rgb c) { return abs(c.r - 100) <= 2 && abs(c.g - 128) <= 2 && c.b <= 2; }

TEST(Docked, MessageStandsTwoSecondsOverTheStillWorldThenTheGameEnds)
{
  if (!ship_at_the_station_centre())
    GTEST_SKIP() << "no X display";
  chrono = 5000;
  fcount = (float)chrono;
  VECTOR centre = unit[0].pos;
  unit[0].pos.z += 50.0f;
  testing::internal::CaptureStdout();
  bool first = game_pass();  // the first pass of the flight: it begins here
  unit[0].pos = centre;
  chrono += 83400;
  player_kills = 2;
  bool docking = game_pass();  // ... and ends here, docked
  std::string said = testing::internal::GetCapturedStdout();
  ASSERT_TRUE(first && docking);
  EXPECT_EQ(docked_at, chrono);
  EXPECT_EQ(said, "Docked - flight time 1:23.4, kills 2\n");

  // The docked message in the middle of the view, on its plate: "Docked",
  // then the flight time and the kills, each on a line of its own.
  render_frame();
  int w = screen_width(), h = screen_height();
  int cy = PANEL_HEIGHT + (h - PANEL_HEIGHT) / 2;
  std::vector<unsigned char> px = read_pixels(w / 2 - 100, cy - 45, 200, 90);
  int plate = 0, text = 0;
  // Rows of small text inside the plate's border (its frame has the same
  // colour), from the bottom up.
  std::vector<int> small_text_rows(90, 0);
  for (size_t i = 0; i + 2 < px.size(); i += 3) {
    Rgb c = {px[i], px[i + 1], px[i + 2]};
    int x = (int)(i / 3 % 200), row = (int)(i / 3 / 200);
    plate += message_plate(c);
    text += message_text(c);
    if (x > 10 && x < 190 && row > 12 && row < 78)
      small_text_rows[row] += message_small_text(c);
  }
  if (getenv("ENDGAME_PICTURE"))
    write_png(getenv("ENDGAME_PICTURE"), px, 200, 90);
  EXPECT_GT(plate, 5000);
  EXPECT_GT(text, 300);  // "Docked", four times the HUD's size
  // Two bands of small text below "Docked", apart from each other.
  int bands = 0;
  for (int row = 0; row < 90; row++)
    if (small_text_rows[row] > 0 && (row == 0 || small_text_rows[row - 1] == 0))
      bands++;
  EXPECT_EQ(bands, 2) << "the flight time and the kills, each on its own line";

  // The world stands still while the message shows; every pass draws and
  // returns without waiting, and the pass after two seconds ends the game.
  VECTOR fighter = unit[1].pos;
  int passes = 0;
  bool going = true;
  while (going && passes < 1000) {
    chrono += 50;
    going = game_pass();
    passes++;
  }
  EXPECT_FALSE(going);
  EXPECT_EQ(passes, 41);  // 2000 ms have not yet passed after 40 passes of 50 ms
  EXPECT_EQ(docked_frames, 40);
  EXPECT_EQ(unit[1].pos.x, fighter.x);
  EXPECT_EQ(unit[1].pos.z, fighter.z);
}

TEST(Docked, EscapeDuringTheMessageEndsAtOnce)
{
  if (!ship_at_the_station_centre())
    GTEST_SKIP() << "no X display";
  chrono = 1000;
  fcount = (float)chrono;
  ASSERT_TRUE(game_pass());  // right at the centre: docked in the first pass
  ASSERT_TRUE(docked);
  ASSERT_TRUE(game_pass());
  // The clock stands still here: a loop that waited out the message would
  // never return.
  key[KEY_ESC] = 1;
  testing::internal::CaptureStdout();
  game_loop();
  std::string said = testing::internal::GetCapturedStdout();
  key[KEY_ESC] = 0;
  EXPECT_EQ(docked_frames, 1);
  // Docking told the flight already.
  EXPECT_EQ(said, "");
}

// Escape in flight ends the game at once; the console tells the flight's
// time and the kills. Escape before the first pass has flown nothing.
TEST(Escape, TellsTheFlightTimeAndTheKills)
{
  struct {
    int passes;  // of 100 ms each before Escape
    int kills;
    const char* told;
  } cases[] = {
      {0, 0, "Quit - flight time 0:00.0, kills 0\n"},
      {1, 0, "Quit - flight time 0:00.0, kills 0\n"},  // the flight begins with its first pass
      {124, 3, "Quit - flight time 0:12.3, kills 3\n"},
  };
  if (!open_game_window())
    GTEST_SKIP() << "no X display";
  for (auto& c : cases) {
    clear_world();
    reset_ending();
    ASSERT_TRUE(load_real_world());
    chrono = 7000;
    fcount = (uint32_t)chrono;
    for (int p = 0; p < c.passes; p++) {
      chrono += 100;
      ASSERT_TRUE(game_pass());
    }
    player_kills = c.kills;
    key[KEY_ESC] = 1;
    testing::internal::CaptureStdout();
    game_loop();
    std::string said = testing::internal::GetCapturedStdout();
    key[KEY_ESC] = 0;
    EXPECT_EQ(said, c.told) << c.passes << " passes";
    for (int u = 0; u < MAX_UNITS; u++) {
      free(unit[u].om);
      unit[u].om = NULL;
    }
  }
}

TEST(Docked, FlightTimeReadsMinutesSecondsAndTenths)
{
  struct {
    int start, end;
    const char* text;
  } cases[] = {
      {0, 0, "0:00.0"},       {1000, 1099, "0:00.0"},     {1000, 84400, "1:23.4"},
      {0, 599999, "9:59.9"},  {0, 3600000, "60:00.0"},     {5000, 4000, "0:00.0"},
  };
  for (auto& tc : cases) {
    flight_begun = true;
    flight_start = tc.start;
    docked = true;
    docked_at = tc.end;
    EXPECT_STREQ(flight_time_text(), tc.text) << tc.start << " to " << tc.end;
  }
}

}  // namespace
