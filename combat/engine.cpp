// Engine outlines: every 100 ms a fighter or missile leaves the outline of
// its engine part behind, which darkens and is dropped after 300 ms.
#include "engine.h"

#include <alleggl.h>

#include "variablen.h"
#include "gfx.h"
#include "scene.h"

#define ENGINE_OUTLINES 10
#define ENGINE_LIFE 300

void start_engine_outline(short u)
{
  struct unit* n = &unit[u];
  int i;

  for (i = 0; i < ENGINE_OUTLINES; i++) {
    EL* e = &n->engine[i];
    if (e->active)
      continue;
    e->pos = n->pos;
    e->m = n->m;
    e->t = chrono;
    e->active = true;
    return;
  }
  // All ten in use: nothing is recorded.
}

void proceed_engine_outline(short u)
{
  int i;

  for (i = 0; i < ENGINE_OUTLINES; i++) {
    EL* e = &unit[u].engine[i];
    if (e->active && chrono_since(e->t) > ENGINE_LIFE)
      e->active = false;
  }
}

void clear_engine_outlines(short u)
{
  int i;

  for (i = 0; i < ENGINE_OUTLINES; i++)
    unit[u].engine[i].active = false;
}

int engine_outline_colour(int age)
{
  int entry = 15 - age / 25;

  // An outline is normally dropped at 300 ms (entry 3), but a long pass
  // between the unit update and the drawing can make it older than 399 ms;
  // it then keeps the darkest colour instead of reading before the palette.
  if (entry < 0)
    entry = 0;
  if (entry > 15)
    entry = 15;
  return entry;
}

void draw_engine_outline(short u, bool c)
{
  struct unit* n = &unit[u];
  int engine = model[n->model].engine;
  int i;

  if (engine == 0)
    return;
  for (i = 0; i < ENGINE_OUTLINES; i++) {
    EL* e = &n->engine[i];
    if (!e->active)
      continue;
    glColor3ubv(col[c ? 1 : 0][engine_outline_colour(chrono_since(e->t))]);
    glPushMatrix();
    glTranslatef(e->pos.x, e->pos.y, e->pos.z);
    glMultMatrix_allegro(&e->m);
    // The part's own offset in the model is left out: the outline shows
    // the part at the recorded unit placement.
    draw_object_lines(n->model, (short)engine);
    glPopMatrix();
  }
}
