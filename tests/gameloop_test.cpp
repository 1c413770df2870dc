// The main loop's clock, frame rate and end test.
#include <gtest/gtest.h>

#include <limits.h>
#include <math.h>
#include <stdint.h>

#include "testwin.h"
#include "variablen.h"
#include "gameloop.h"
#include "maths.h"

namespace {

struct ColCase {
  VECTOR a, b;
  float bounding;
  int expect;
};

class CheckCol : public testing::TestWithParam<ColCase> {};

TEST_P(CheckCol, IsStrictOnEveryAxis)
{
  ColCase c = GetParam();
  EXPECT_EQ(check_col(&c.a, &c.b, c.bounding), c.expect);
  EXPECT_EQ(check_col(&c.b, &c.a, c.bounding), c.expect);
}

const float kNan = NAN;

INSTANTIATE_TEST_SUITE_P(
    Cases, CheckCol,
    testing::Values(ColCase{{0, 0, 0}, {0, 0, 0}, 10, 1},
                    ColCase{{9.99f, -9.99f, 9.99f}, {0, 0, 0}, 10, 1},
                    ColCase{{10, 0, 0}, {0, 0, 0}, 10, 0},
                    ColCase{{0, 10, 0}, {0, 0, 0}, 10, 0},
                    ColCase{{0, 0, -10}, {0, 0, 0}, 10, 0},
                    ColCase{{300, 300, -1700}, {295, 305, -1691}, 10, 1},
                    ColCase{{300, 300, -1700}, {295, 305, -1690}, 10, 0},
                    ColCase{{kNan, 0, 0}, {0, 0, 0}, 10, 0},
                    ColCase{{0, 0, 0}, {0, kNan, 0}, 10, 0},
                    ColCase{{0, 0, 0}, {0, 0, 0}, kNan, 0},
                    ColCase{{0, 0, 0}, {0, 0, 0}, 0, 0}));

class Clock : public testing::Test {
 protected:
  void SetUp() override { clear_world(); }
};

TEST_F(Clock, FrameTimeIsTheLastPassInSeconds)
{
  chrono = 1000;
  fcount = 990;
  measure_time();
  EXPECT_FLOAT_EQ(fmult, 0.010f);
  EXPECT_FLOAT_EQ(fcount, 1000.0f);
  // A pass shorter than a millisecond moves nothing.
  measure_time();
  EXPECT_FLOAT_EQ(fmult, 0.0f);
}

TEST_F(Clock, FrameRateIsMeasuredEveryFifteenPasses)
{
  for (int i = 0; i < 14; i++) {
    chrono += 10;
    measure_time();
  }
  EXPECT_FLOAT_EQ(fps_rate, 60.0f);
  EXPECT_EQ(frame_count, 14);
  chrono += 10;
  measure_time();
  // Fifteen passes in 150 ms, counted from frame_count_time = 0.
  EXPECT_FLOAT_EQ(fps_rate, 100.0f);
  EXPECT_EQ(frame_count, 0);
  EXPECT_EQ(frame_count_time, 150);
}

TEST_F(Clock, FifteenPassesInsideOneMillisecondGiveAFiniteRate)
{
  chrono = 500;
  frame_count_time = 500;
  for (int i = 0; i < 15; i++)
    measure_time();
  EXPECT_TRUE(isfinite(fps_rate));
  EXPECT_GT(fps_rate, 0.0f);
}

struct LongSessionCase {
  const char* name;
  int previous, now;  // chrono at the previous pass and at this one
  float fmult;
};

// Hours into a session the clock no longer fits a float exactly, and after
// 2^31 ms it wraps to negative values: a pass is still exactly its length.
TEST_F(Clock, FrameTimeIsExactForAnySessionLength)
{
  const LongSessionCase cases[] = {
      {"1 ms after 4.7 hours", 16777218, 16777219, 0.001f},
      {"1 ms after 4.7 hours, odd start", 16777219, 16777220, 0.001f},
      {"3 ms after 20 days", 1728000001, 1728000004, 0.003f},
      {"2 ms across the wrap", INT_MAX, INT_MIN + 1, 0.002f},
      {"16 ms after the wrap", INT_MIN + 100, INT_MIN + 116, 0.016f},
      {"no time at all", -5, -5, 0.0f},
  };
  for (const LongSessionCase& c : cases) {
    // Several passes in a row: each one alike.
    chrono = c.previous;
    fcount = (uint32_t)c.previous;
    for (int k = 0; k < 3; k++) {
      chrono = (int)((uint32_t)c.previous + (uint32_t)(c.now - (int64_t)c.previous) * (k + 1));
      measure_time();
      EXPECT_EQ(fmult, c.fmult) << c.name << ", pass " << k;
    }
  }
}

TEST_F(Clock, TheClockWrapsAndTheRateIsMeasuredAcrossIt)
{
  chrono = INT_MAX;
  the_timer();
  EXPECT_EQ(chrono, INT_MIN);
  the_timer();
  EXPECT_EQ(chrono, INT_MIN + 1);

  // Fifteen passes of 10 ms that straddle the wrap.
  chrono = INT_MAX - 69;
  fcount = (uint32_t)chrono;
  frame_count_time = chrono;
  for (int i = 0; i < 15; i++) {
    for (int ms = 0; ms < 10; ms++)
      the_timer();
    measure_time();
    EXPECT_FLOAT_EQ(fmult, 0.010f) << "pass " << i;
  }
  EXPECT_FLOAT_EQ(fps_rate, 100.0f);
  EXPECT_EQ(frame_count, 0);
  EXPECT_EQ(frame_count_time, INT_MIN + 80);
}

}  // namespace
