// Joystick reading and calibration, and the keyboard stick.
#ifndef JOYSTICK_H
#define JOYSTICK_H

#include <allegro.h>

// Allegro driver id of the keyboard stick.
#define JOY_TYPE_KEYBOARD_STICK AL_ID('K', 'B', 'S', 'T')

void init_stick(void);
void refresh_stick(void);
// Registers the keyboard stick as a joystick driver; call before init_stick.
void install_keyboard_stick(void);
// Gives the system back its own list of joystick drivers (the driver list
// outlives allegro_exit, so a later allegro_init would still see it).
void remove_keyboard_stick(void);

#endif
