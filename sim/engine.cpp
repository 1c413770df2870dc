// Engine outlines: every 100 ms a fighter or missile leaves the outline of
// its engine part behind, which darkens and is dropped after 300 ms.
// They are drawn by the scene (render/scene.cpp).
#include "engine.h"

#include "variablen.h"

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
