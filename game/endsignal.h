// SIGTERM, SIGINT (Ctrl+C) and SIGHUP (the terminal closed) end the game
// the way Escape does: the flight's summary line, everything released, and
// the exit status 128 + the signal's number, as a shell reports a program
// ended by it.
#ifndef ENDSIGNAL_H
#define ENDSIGNAL_H

// The exit status of a game ended by signal `sig`.
#define END_SIGNAL_STATUS(sig) (128 + (sig))

// Holds the three signals back (in every thread started from now on too):
// the first thing the game does. Start-up runs with them held, so the
// graphics library's own handlers, which it installs in allegro_init and
// which shut the library down inside the signal while the game goes on
// using it, never see them; end_signal() finds one that waits.
void hold_end_signals(void);
// Installs the game's own handler over the library's and lets the signals
// through: from here on a signal only raises a flag the main loop reads.
void catch_end_signals(void);
// The signal that asked the game to end (waiting while held, or caught),
// or 0.
int end_signal(void);
// Says on the console which signal ends the game.
void say_end_signal(void);

#endif
