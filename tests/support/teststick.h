// A joystick for tests: one stick of three axes and four buttons whose raw
// positions the test sets; Allegro's poll_joystick copies them into joy[0].
#ifndef TESTSTICK_H
#define TESTSTICK_H

#include <allegro.h>

#define TEST_STICK_ID AL_ID('T', 'S', 'T', 'K')

extern int test_pos[3];
extern int test_button[4];
extern bool test_stick_plugged;  // false: the driver finds no stick

// Stands in for the operating system's list of joystick drivers.
_DRIVER_INFO* test_system_drivers(void);

#endif
