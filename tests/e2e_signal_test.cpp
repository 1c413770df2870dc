// SIGTERM, SIGINT and SIGHUP end the real game the way Escape does, at
// every moment: at the first steps of start-up, late in start-up, as the
// first pass begins and in flight. Each signal is sent on the game's own
// word (its console lines, its test channel), never after a guessed time,
// and each moment is tried more than once: the game must say which signal
// ended it, tell the flight, end with the stated status 128 + the signal,
// and leave nothing to the sanitizers -- never the library's "Shutting
// down Allegro due to signal", an abort, a crash or a hang.
#include <gtest/gtest.h>

#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <string>

#include "gameproc.h"

namespace {

enum Moment {
  AT_DATA,      // "Parallax data:": the files are chosen, the library not yet started
  AT_CONTROLS,  // "Parallax controls": the window is open, pictures and sounds still to load
  AT_LOOP,      // "trace loop": start-up is over, the first frame is being drawn
  IN_FLIGHT,    // thrust given after the first frame: the world moves
};

struct SignalCase {
  const char* name;
  int sig;
  const char* said;  // "Parallax ends on ..."
  Moment moment;
};

double seconds_now()
{
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return (double)t.tv_sec + t.tv_nsec / 1e9;
}

// Waits for a console line beginning with `text`; false when the game
// ended first or the patience ran out.
bool wait_line(GameRun* run, const std::string& text)
{
  double end = seconds_now() + kPatience;
  while (seconds_now() < end) {
    std::string log = read_log(*run);
    if (log.compare(0, text.size(), text) == 0 || log.find("\n" + text) != std::string::npos)
      return true;
    if (wait_game(run, 0) != -1)
      return false;
    usleep(2000);
  }
  return false;
}

class EndSignal : public testing::TestWithParam<SignalCase> {
 protected:
  GameRun run;
  void TearDown() override { stop_all(&run); }
};

TEST_P(EndSignal, EndsTheGameLikeEscape)
{
  const SignalCase& c = GetParam();
  for (int round = 0; round < 3; round++) {
    SCOPED_TRACE("round " + std::to_string(round));
    stop_all(&run);
    run = GameRun();
    run.dir = copy_data_dir(std::string("signal-") + c.name + "-" + std::to_string(round));
    ASSERT_FALSE(run.dir.empty());
    ASSERT_TRUE(start_display(&run));
    ASSERT_TRUE(start_game(&run, PARALLAX_BIN));
    switch (c.moment) {
    case AT_DATA:
      ASSERT_TRUE(wait_line(&run, "Parallax data: ")) << read_log(run);
      break;
    case AT_CONTROLS:
      ASSERT_TRUE(wait_line(&run, "Parallax controls")) << read_log(run);
      break;
    case AT_LOOP:
      ASSERT_TRUE(wait_event(&run, "loop")) << read_log(run);
      break;
    case IN_FLIGHT:
      ASSERT_TRUE(find_window(&run, kPatience)) << read_log(run);
      ASSERT_TRUE(wait_event(&run, "frame")) << read_log(run);
      send_keys(&run, "key", "KP_Add");
      ASSERT_TRUE(wait_event(&run, "thrust")) << read_log(run);
      break;
    }
    double sent = seconds_now();
    ASSERT_EQ(kill(run.game_pid, c.sig), 0);
    int status = wait_game(&run, kPatience);
    double took = seconds_now() - sent;
    std::string log = read_log(run);
    ASSERT_NE(status, -1) << "the game hangs\n" << log;
    EXPECT_EQ(status, 128 + c.sig) << log;
    EXPECT_NE(log.find(std::string("Parallax ends on ") + c.said + ".\nQuit - flight time "), std::string::npos)
        << log;
    EXPECT_EQ(log.find("Shutting down Allegro"), std::string::npos) << log;
    EXPECT_EQ(sanitizer_findings(run), "");
    printf("%s, round %d: ended %.3f s after the signal\n", c.name, round, took);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EndSignal,
    testing::Values(SignalCase{"TermAtData", SIGTERM, "SIGTERM", AT_DATA},
                    SignalCase{"IntAtData", SIGINT, "SIGINT", AT_DATA},
                    SignalCase{"HupAtData", SIGHUP, "SIGHUP", AT_DATA},
                    SignalCase{"TermAtControls", SIGTERM, "SIGTERM", AT_CONTROLS},
                    SignalCase{"IntAtControls", SIGINT, "SIGINT", AT_CONTROLS},
                    SignalCase{"HupAtControls", SIGHUP, "SIGHUP", AT_CONTROLS},
                    SignalCase{"TermInFirstFrame", SIGTERM, "SIGTERM", AT_LOOP},
                    SignalCase{"IntInFirstFrame", SIGINT, "SIGINT", AT_LOOP},
                    SignalCase{"HupInFirstFrame", SIGHUP, "SIGHUP", AT_LOOP},
                    SignalCase{"TermInFlight", SIGTERM, "SIGTERM", IN_FLIGHT},
                    SignalCase{"IntInFlight", SIGINT, "SIGINT", IN_FLIGHT},
                    SignalCase{"HupInFlight", SIGHUP, "SIGHUP", IN_FLIGHT}),
    [](const testing::TestParamInfo<SignalCase>& i) { return std::string(i.param.name); });

}  // namespace
