// The test channel: with PARALLAX_TRACE=1 in the environment the game prints
// one line per event on standard output, "trace <event> key=value ...", so
// that a test driving the real binary can wait for what happened instead of
// guessing from the time that passed or from pixels. Off (the default) it
// costs one test of a flag where an event happens and prints nothing.
//
//   trace loop t=<ms>                                  start-up is over: the first pass begins
//   trace frame t=<ms>                                 the first frame is drawn and flipped; the
//                                                      lines just before it give the starting state
//   trace shot slot=<i> unit=<u> side=left|right t=<ms> pass=<p>  a laser shot leaves unit u
//   trace missile slot=<i> unit=<u> target=<n> kind=homing|straight t=<ms> pass=<p>
//   trace target unit=<n> party=<p>                    the player's target changed (0: none, party -1)
//   trace thrust soll=<speed>                          the player's commanded speed changed
//   trace guns mode=single|linked                      the player's gun mode changed
//   trace curve state=<n>                              the stick's response curve changed
//   trace eyes sep=<metres>                            the eye separation changed
//   trace button4 held=1|0                             stick button 4 (front view, roll) held or let go
//   trace button3 held=1|0                             stick button 3 (the nearest enemy; the mouse's
//                                                      middle double click) held or let go
//   trace lockout on=1|0                               a command key's lockout began or ran out: while
//                                                      it is on, the switch and step keys are refused
//   trace pointer held=1|0                             the hidden pointer of mouse aim is held in the
//                                                      window (its moves count) or not
//   trace turning on=1|0                               the player's ship began to turn, or came to rest
//   trace aim moved=<degrees> err=<degrees>            the aim moved (mouse or aim keys) by this much
//                                                      since it was last said; err is the angle from
//                                                      the nose to it after this pass's turn
//   trace nose on=1|0                                  the nose came to rest on the aim, or left it
//
// The aim and the nose are said only while the aim is the stick.
//
// t is the game clock chrono at the event. p counts the passes from the
// start (0 until the first frame): two shots with the same p left in the
// same pass. The same t does not tell that, as the clock runs on its own
// thread and may tick between two shots of one pass.
//
// With PARALLAX_PASS_MS=<n> (1 to 10000) every pass of the main loop takes at
// least n milliseconds, as on a machine too slow for the game: a test holds
// the game at a low frame rate so.
#ifndef TRACE_H
#define TRACE_H

extern bool trace_on;
// The least length of a pass in ms (PARALLAX_PASS_MS), 0: none.
extern int trace_pass_ms;

// Reads PARALLAX_TRACE once, at start-up.
void init_trace(void);
// Start-up is over, the main loop begins.
void trace_loop(void);
// A laser shot just filled slot s; a missile just filled unit slot u.
void trace_shot(int s);
void trace_missile(int u);
// Once per pass, after the frame: says what changed in the player's
// settings since the last call (the first call says all of them, then the
// first frame).
void trace_pass(void);
// Forgets what was said, as at start-up.
void reset_trace(void);

#endif
