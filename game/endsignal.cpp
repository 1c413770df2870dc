// Ending the game on SIGTERM, SIGINT and SIGHUP. The handler only raises a
// flag: everything else happens on the main thread, between two steps of
// start-up or at the top of a pass, as for Escape.
#include "endsignal.h"

#include <signal.h>
#include <stdio.h>
#include <string.h>

static const int end_signals[] = {SIGTERM, SIGINT, SIGHUP};

static volatile sig_atomic_t caught = 0;

static void on_end_signal(int sig)
{
  caught = sig;
}

static void end_signal_set(sigset_t* set)
{
  sigemptyset(set);
  for (int sig : end_signals)
    sigaddset(set, sig);
}

void hold_end_signals(void)
{
  sigset_t set;
  end_signal_set(&set);
  pthread_sigmask(SIG_BLOCK, &set, NULL);
}

void catch_end_signals(void)
{
  struct sigaction sa;
  memset(&sa, 0, sizeof(sa));
  sa.sa_handler = on_end_signal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  for (int sig : end_signals)
    sigaction(sig, &sa, NULL);
  // A signal that waited while held arrives here, at the handler.
  sigset_t set;
  end_signal_set(&set);
  pthread_sigmask(SIG_UNBLOCK, &set, NULL);
}

int end_signal(void)
{
  if (caught)
    return caught;
  sigset_t waiting;
  if (sigpending(&waiting) != 0)
    return 0;
  for (int sig : end_signals)
    if (sigismember(&waiting, sig))
      return sig;
  return 0;
}

void say_end_signal(void)
{
  int sig = end_signal();
  printf("Parallax ends on %s.\n", sig == SIGTERM ? "SIGTERM" : sig == SIGINT ? "SIGINT" : "SIGHUP");
  fflush(stdout);
}
