// The fuzzers' limit per input counts CPU time, not wall time: an input that
// keeps the CPU busy past the limit is stopped as a hang, one that waits
// (as every input does on a busy machine) is not.
#include <gtest/gtest.h>

#include <time.h>

#define FUZZ_CPU_MS 200
#include "fuzz/cpu_limit.h"

namespace {

volatile unsigned long sink;

double cpu_seconds(void)
{
  struct timespec t;
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return t.tv_sec + t.tv_nsec / 1e9;
}

// Keeps the CPU busy for `seconds` of this process's CPU time.
void spin(double seconds)
{
  double end = cpu_seconds() + seconds;
  while (cpu_seconds() < end)
    for (int i = 0; i < 100000; i++)
      sink = sink + 1;
}

TEST(FuzzLimitDeathTest, AnInputThatKeepsTheCpuBusyIsStopped)
{
  testing::FLAGS_gtest_death_test_style = "threadsafe";
  EXPECT_DEATH(
      {
        cpu_limit_start();
        for (;;)
          sink = sink + 1;
      },
      "one input used more CPU time than its limit");
}

// Waits twice the limit (as an input on a busy machine waits for the CPU)
// and then works a little, as one input; then three inputs of 0.12 s of CPU
// time each, more than the limit in all.
void inputs_that_wait_and_work(void)
{
  cpu_limit_start();
  struct timespec wait;
  wait.tv_sec = 0;
  wait.tv_nsec = 400 * 1000 * 1000;
  nanosleep(&wait, nullptr);
  spin(0.06);
  cpu_limit_stop();
  for (int input = 0; input < 3; input++) {
    cpu_limit_start();
    spin(0.12);
    cpu_limit_stop();
  }
  exit(0);
}

// Waiting is not a hang, nor does an input's time carry over to the next.
TEST(FuzzLimitDeathTest, WaitingAndEarlierInputsDoNotCount)
{
  testing::FLAGS_gtest_death_test_style = "threadsafe";
  EXPECT_EXIT(inputs_that_wait_and_work(), testing::ExitedWithCode(0), "");
}

}  // namespace
