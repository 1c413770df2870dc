// Placeholder until this subsystem is built.
#include "joystick.h"
#include "variablen.h"

void init_stick(void) {}
void refresh_stick(void) {}
void install_keyboard_stick(void) {}
