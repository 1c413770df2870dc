// Placeholder until this subsystem is built.
#include "font.h"
#include "variablen.h"

void draw_string(const char* string) { (void)string; }
void draw_char(char a) { (void)a; }
void draw_integer(int number) { (void)number; }
