// Each fuzz input's limit is on the CPU time it uses, not on the wall time
// it takes: on a busy machine an honest input waits for the CPU (a 256 x
// 256 picture took 1.3 s of wall time at load 12 to 19), while a hang keeps
// using it. An input that uses more than FUZZ_CPU_MS milliseconds of CPU
// time (10 s) is stopped with abort(), which libFuzzer reports as a crash
// and keeps.
#ifndef FUZZ_CPU_LIMIT_H
#define FUZZ_CPU_LIMIT_H

#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/time.h>
#include <unistd.h>

#ifndef FUZZ_CPU_MS
#define FUZZ_CPU_MS 10000
#endif

static void cpu_limit_reached(int)
{
  static const char say[] = "fuzzer: one input used more CPU time than its limit: a hang\n";
  if (write(2, say, sizeof(say) - 1) < 0) {
  }
  abort();
}

// Arms the limit for the input about to be read (the process's CPU time,
// all threads, user and system).
static inline void cpu_limit_start(void)
{
  struct sigaction a;
  memset(&a, 0, sizeof(a));
  a.sa_handler = cpu_limit_reached;
  sigaction(SIGPROF, &a, nullptr);
  struct itimerval t;
  memset(&t, 0, sizeof(t));
  t.it_value.tv_sec = FUZZ_CPU_MS / 1000;
  t.it_value.tv_usec = FUZZ_CPU_MS % 1000 * 1000;
  setitimer(ITIMER_PROF, &t, nullptr);
}

// The input is done: its limit no longer counts.
static inline void cpu_limit_stop(void)
{
  struct itimerval t;
  memset(&t, 0, sizeof(t));
  setitimer(ITIMER_PROF, &t, nullptr);
}

#endif
