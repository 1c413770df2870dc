// Key presses seen between passes.
//
// The game looks at the keyboard once per pass; a key pressed and let go in
// between would be missed by a look at Allegro's key[] table.  The latch
// listens to every key event as it arrives (Allegro's low-level keyboard
// callback) and keeps, per key, whether it is down, when it went down and
// up, whether Shift was held when it went down, and how many presses the
// game has not yet taken.
#ifndef KEYLATCH_H
#define KEYLATCH_H

// Hooks the latch into Allegro's keyboard; a second call does nothing.
void install_key_latch(void);
void remove_key_latch(void);
// One key event as Allegro reports it: the scancode, bit 7 set when the key
// is let go.  Stamped with chrono.  Auto-repeated presses of a key that is
// already down change nothing but the Shift record.
void key_latch_event(int scancode);
// Forgets every key (all up, nothing pending).
void clear_key_latch(void);

// Takes the key's presses since the last take: true when there were any or
// the key is down now. Each press is taken once, so call it on every look,
// not only when some other test has failed.
bool key_take_press(int scancode);
bool key_is_down(int scancode);
// chrono of the key's last press and last release (0 before the first).
int key_down_time(int scancode);
int key_up_time(int scancode);
// Shift (either) was held when the key last went down (or repeated).
bool key_shifted(int scancode);
// The sum of f(ms held so far) over the milliseconds of (from, to] in which
// the key was held by its last press: how a hold shaped by f adds up
// between two looks.  A tap that began and ended inside the interval counts
// for its length.
float key_hold_sum(int scancode, int from, int to, float (*f)(int held_ms));
// What a key held for held_ms gives a stick or the aim: 0 before the press,
// first at once, from grow_after_ms on growing by growth a second, never
// above top.
float hold_ramp(int held_ms, float first, int grow_after_ms, float growth, float top);

// Called, when set, between the latch's reads of one key's down flag and
// its count or times: where an event from the input thread may land.  Lets
// a test land one exactly there.
extern void (*key_latch_probe)(int scancode);

#endif
