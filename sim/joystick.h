// Joystick reading and calibration, and the keyboard stick.
#ifndef JOYSTICK_H
#define JOYSTICK_H

void init_stick(void);
void refresh_stick(void);
// Registers the keyboard stick as a joystick driver; call before init_stick.
void install_keyboard_stick(void);

#endif
