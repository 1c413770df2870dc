// The main loop's clock, frame rate and end test.
#include <gtest/gtest.h>

#include <math.h>

#include "testwin.h"
#include "variablen.h"
#include "gameloop.h"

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

}  // namespace
