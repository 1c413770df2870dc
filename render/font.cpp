// Text as geometry: every character is one part of a font model, drawn as
// flat polygons in the current colour at the pen, the modelview matrix.
#include "font.h"

#include <stdio.h>
#include <allegro.h>
#include <alleggl.h>

#include "variablen.h"

#define CHAR_ADVANCE 4.0f
#define DIGIT_ADVANCE 8.0f
#define LINE_STEP 6.0f

int font_glyph(char ch)
{
  // The character arrives as a signed byte; the umlauts live above 127.
  int code = (unsigned char)ch;

  if (code >= 33 && code <= 96)
    return code - 33;
  if (code >= 97 && code <= 122)
    return code - 65;  // lower case shares the upper-case glyphs
  if (code >= 123 && code <= 127)
    return code - 59;
  switch (code) {
  case 223:
    return 71;  // sharp s
  case 196:
  case 228:
    return 72;  // A, a with diaeresis
  case 214:
  case 246:
    return 73;  // O, o with diaeresis
  case 220:
  case 252:
    return 74;  // U, u with diaeresis
  }
  return -1;
}

// A glyph polygon is a quadrilateral; one of three corners is drawn as the
// triangle it is, fewer corners draw nothing.
static void draw_glyph_polys(const O3D* ob, int corners)
{
  int p;

  glVertexPointer(3, GL_FLOAT, 0, ob->vert);
  for (p = 0; p < ob->poly_anz; p++) {
    const POLY* poly = &ob->poly[p];
    int n = poly->ind_anz < corners ? poly->ind_anz : corners;
    if (n == 4)
      glDrawElements(GL_QUADS, 4, GL_UNSIGNED_SHORT, poly->i);
    else if (n == 3)
      glDrawElements(GL_TRIANGLES, 3, GL_UNSIGNED_SHORT, poly->i);
  }
}

// Part `o` of a font model, or NULL when the model has no such part.
static const O3D* font_part(int mod, int o)
{
  if (o < 0 || o >= model[mod].obj_anz || !model[mod].o3d)
    return NULL;
  const O3D* ob = &model[mod].o3d[o];
  if (!ob->vert || !ob->poly)
    return NULL;
  return ob;
}

void draw_char(char a)
{
  const O3D* ob = font_part(MODEL_FONT, a);
  if (ob)
    draw_glyph_polys(ob, 4);
}

void draw_string(const char* string)
{
  int i;

  if (!string)
    return;
  for (i = 0; string[i] != 0; i++) {
    int g = font_glyph(string[i]);
    if (g >= 0)
      draw_char((char)g);
    if (string[i] == '\n')
      glTranslatef(-CHAR_ADVANCE * i - CHAR_ADVANCE, -LINE_STEP, 0.0f);
    glTranslatef(CHAR_ADVANCE, 0.0f, 0.0f);
  }
}

void draw_integer(int number)
{
  char text[16];
  int i;

  snprintf(text, sizeof(text), "%d", number);
  for (i = 0; text[i] != 0; i++) {
    const O3D* ob;
    if (text[i] == '-') {
      ob = font_part(MODEL_FONT, font_glyph('-'));
      if (ob)
        draw_glyph_polys(ob, 4);
    } else {
      ob = font_part(MODEL_DIGITS, text[i] - '0');
      if (ob)
        draw_glyph_polys(ob, 3);
    }
    glTranslatef(DIGIT_ADVANCE, 0.0f, 0.0f);
  }
}
