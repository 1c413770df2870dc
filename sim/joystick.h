// Joystick reading and calibration, and the sticks of our own: the aim
// stick, the keyboard stick and the mouse stick.
#ifndef JOYSTICK_H
#define JOYSTICK_H

#include <allegro.h>

// Allegro driver ids of our own sticks.
#define JOY_TYPE_KEYBOARD_STICK AL_ID('K', 'B', 'S', 'T')
#define JOY_TYPE_MOUSE_STICK AL_ID('M', 'S', 'S', 'T')
#define JOY_TYPE_AIM_STICK AL_ID('A', 'I', 'M', 'S')

// The keyboard stick's deflection while a key is held: KBSTICK_FIRST at
// once, growing by KBSTICK_GROWTH per second after KBSTICK_GROW_AFTER ms,
// up to full; Shift multiplies it by KBSTICK_FINE.
#define KBSTICK_FIRST 0.15f
#define KBSTICK_GROW_AFTER 150
#define KBSTICK_GROWTH 0.4f
#define KBSTICK_FINE 0.25f

void init_stick(void);
void refresh_stick(void);
// Registers the keyboard stick (or the mouse stick, or the aim stick) as a
// joystick driver behind the system's own; call before init_stick.  The
// later call wins.
void install_keyboard_stick(void);
void install_mouse_stick(void);
void install_aim_stick(void);
// Gives the system back its own list of joystick drivers, without either of
// our sticks (the driver list outlives allegro_exit, so a later allegro_init
// would still see it).
void remove_keyboard_stick(void);

// Deflection (0 to 1) the keyboard stick commands after a key has been held
// this long.
float kbstick_deflection(int held_ms);
// Raw mouse stick position (-128 to 128) for a pointer offset in pixels
// from the view's centre, full deflection half_height away.
int mouse_stick_position(int offset, int half_height);

#endif
