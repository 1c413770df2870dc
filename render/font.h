// Text drawn with the glyphs of the font models: MODEL_FONT holds the
// characters, MODEL_DIGITS the digits. The pen is the modelview matrix; the
// caller saves and restores it around a block of text.
#ifndef FONT_H
#define FONT_H

// Advances 4 per character; "\n" returns to the start x, 6 lower.
void draw_string(const char* string);
// Draws glyph object `a` of the font model; the pen stays.
void draw_char(char a);
// Advances 8 per digit. A negative number starts with the font's '-'
// glyph, which also advances 8.
void draw_integer(int number);

// Glyph object of a character (Latin-1), or -1 when it has none.
int font_glyph(char ch);

#endif
