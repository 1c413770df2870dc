// Text drawn with the glyphs of the font models.
#ifndef FONT_H
#define FONT_H

void draw_string(const char* string);
void draw_char(char a);
void draw_integer(int number);

#endif
