// The 3D scene of one eye: explosions, shots, units with their engine
// outlines and the target markers, plus the model drawing primitives the
// monitors reuse. Every polygon is its own glDrawElements call from the
// model's client-side arrays; nothing here allocates.
#include "scene.h"

#include <math.h>
#include <stdlib.h>

#include "variablen.h"
#include "gfx.h"

float sinus10[36][2];
GLubyte circleindex[36];

// A model part that exists, or NULL. Model indices are always valid; a
// model may still have no parts.
static O3D* model_part(short mod, short o)
{
  if (o < 0 || o >= model[mod].obj_anz || !model[mod].o3d)
    return NULL;
  return &model[mod].o3d[o];
}

// Palette entry of a polygon colour. The loader already keeps colours in
// 0..15; clamping again costs two compares and keeps hand-made models
// from reading past the palette.
static const GLubyte* palette_entry(int c, int color)
{
  if (color < 0)
    color = 0;
  else if (color > 15)
    color = 15;
  return col[c & 3][color];
}

void draw_object(short mod, short o, char c)
{
  O3D* ob = model_part(mod, o);
  int i;

  if (!ob || !ob->vert || !ob->poly)
    return;
  glVertexPointer(3, GL_FLOAT, 0, ob->vert);
  for (i = 0; i < ob->poly_anz; i++) {
    POLY* p = &ob->poly[i];
    if (p->ind_anz <= 0)
      continue;
    if (ob->n)
      glNormal3fv(&ob->n[i].x);
    glColor3ubv(palette_entry(c, p->color));
    glDrawElements(GL_POLYGON, p->ind_anz, GL_UNSIGNED_SHORT, p->i);
  }
}

void draw_object_lines(short mod, short o)
{
  O3D* ob = model_part(mod, o);

  if (!ob || !ob->vert || !ob->line || ob->line_anz <= 0)
    return;
  glVertexPointer(3, GL_FLOAT, 0, ob->vert);
  glDrawElements(GL_LINES, 2 * ob->line_anz, GL_UNSIGNED_SHORT, ob->line);
}

// A unit that can be drawn: in use, with its part matrices and a model.
static bool unit_drawable(short u)
{
  struct unit* n = &unit[u];
  if (!n->active || !n->om)
    return false;
  return model[n->model].obj_anz > 0 && model[n->model].o3d != NULL;
}

// Each part through its own placement; the hierarchy is folded into om.
static void draw_unit_parts(short u, char c, bool lines)
{
  struct unit* n = &unit[u];
  int o;

  if (!unit_drawable(u))
    return;
  for (o = 0; o < model[n->model].obj_anz; o++) {
    glPushMatrix();
    glTranslatef(n->pos.x, n->pos.y, n->pos.z);
    glMultMatrix_allegro(&n->m);
    glMultMatrix_allegro(&n->om[o]);
    if (lines)
      draw_object_lines(n->model, (short)o);
    else
      draw_object(n->model, (short)o, c);
    glPopMatrix();
  }
}

void draw_unit(short u, char c)
{
  draw_unit_parts(u, c, false);
}

void draw_unit_lines(short u)
{
  draw_unit_parts(u, 0, true);
}

// Facing the viewer: the player's rotation cancels the view rotation.
static void face_viewer_at(const VECTOR* pos)
{
  glPushMatrix();
  glTranslatef(pos->x, pos->y, pos->z);
  glMultMatrix_allegro(&unit[SLOT_PLAYER].m);
}

static void draw_explosions(char c)
{
  int k;

  for (k = 0; k < AL.explosion.anz; k++) {
    int j = AL.explosion.i[k];
    if (!explosion[j].active)
      continue;
    face_viewer_at(&explosion[j].pos);
    draw_explode(j, c);
    glPopMatrix();
  }
}

static void draw_shots(char c)
{
  int k;

  for (k = 0; k < AL.shot.anz; k++) {
    struct shot* s = &shot[AL.shot.i[k]];
    if (!s->active)
      continue;
    glPushMatrix();
    glTranslatef(s->pos.x, s->pos.y, s->pos.z);
    if (s->type == LASER) {
      glMultMatrix_allegro(&s->m);
      draw_object(MODEL_SHOT, 0, c);
    } else if (s->type == PLASMA) {
      glMultMatrix_allegro(&unit[SLOT_PLAYER].m);
      glColor3ubv(col[c & 3][15]);
      draw_circle(0.2f);
    }
    glPopMatrix();
  }
}

static void draw_units(char c)
{
  int k;

  for (k = 0; k < RL.u.anz; k++) {
    short u = RL.u.i[k];
    if (!unit_drawable(u))
      continue;
    if (unit[u].justhit != 0 && !unit[u].big)
      draw_unit(u, (char)(c + 2));
    else
      draw_unit(u, c);
    if (model[unit[u].model].engine != 0)
      draw_engine_outline(u, c != 0);
  }
}

// The target's bracket over everything: the depth test stays off.  The
// lead point has a mark of its own, of one size at any range (frame.cpp).
static void draw_markers(char c)
{
  int t = player_target();
  float size = 0.0f;

  if (t == NO_TARGET)
    return;
  size = model[unit[t].model].size;
  glDisable(GL_DEPTH_TEST);
  // Their lines grow with the panel.
  glLineWidth((float)screen_panel_scale());

  face_viewer_at(&unit[t].pos);
  glColor3ubv(col[c & 3][13]);
  draw_marker(size / 2.0f);
  glPopMatrix();

  glLineWidth(1.0f);
}

void render_pipeline(char c)
{
  draw_explosions(c);
  draw_shots(c);
  draw_units(c);
  draw_markers(c);
}

void init_stars(void)
{
  int i;

  for (i = 0; i < 2000; i++) {
    int x, y, z;
    // Inside the sphere for an even spread; the centre has no direction.
    do {
      x = rand() % 10000 - 5000;
      y = rand() % 10000 - 5000;
      z = rand() % 10000 - 5000;
    } while (x * x + y * y + z * z > 25000000 || (x == 0 && y == 0 && z == 0));
    stars[i].x = (float)x;
    stars[i].y = (float)y;
    stars[i].z = (float)z;
    normalize_vector_f(&stars[i].x, &stars[i].y, &stars[i].z);
  }
}

void draw_stars(bool c)
{
  glColor3ubv(col[c ? 1 : 0][12]);
  glVertexPointer(3, GL_FLOAT, 0, stars);
  glDrawArrays(GL_POINTS, 0, 2000);
}

void init_sinus10(void)
{
  int k;

  for (k = 0; k < 36; k++) {
    double angle = 10.0 * k / 57.29577951308232;
    sinus10[k][0] = (float)sin(angle);
    sinus10[k][1] = (float)cos(angle);
    circleindex[k] = (GLubyte)(35 - k);
  }
}

void draw_marker(float scale)
{
  glScalef(scale, scale, scale);
  glBegin(GL_LINES);
  // top left
  glVertex3f(-1.0f, 0.9f, 0.0f);
  glVertex3f(-1.0f, 1.0f, 0.0f);
  glVertex3f(-1.0f, 1.0f, 0.0f);
  glVertex3f(-0.9f, 1.0f, 0.0f);
  // bottom left
  glVertex3f(-1.0f, -0.9f, 0.0f);
  glVertex3f(-1.0f, -1.0f, 0.0f);
  glVertex3f(-1.0f, -1.0f, 0.0f);
  glVertex3f(-0.9f, -1.0f, 0.0f);
  // top right
  glVertex3f(1.0f, 0.9f, 0.0f);
  glVertex3f(1.0f, 1.0f, 0.0f);
  glVertex3f(1.0f, 1.0f, 0.0f);
  glVertex3f(0.9f, 1.0f, 0.0f);
  // bottom right
  glVertex3f(1.0f, -0.9f, 0.0f);
  glVertex3f(1.0f, -1.0f, 0.0f);
  glVertex3f(1.0f, -1.0f, 0.0f);
  glVertex3f(0.9f, -1.0f, 0.0f);
  glEnd();
}

void draw_circle(float scale)
{
  glScalef(scale, scale, scale);
  glVertexPointer(2, GL_FLOAT, 0, sinus10);
  glDrawElements(GL_POLYGON, 36, GL_UNSIGNED_BYTE, circleindex);
}

// ---- Explosions and engine outlines -------------------------------------

// One particle: a small square facing the viewer.
static const GLfloat particle_quad[4][3] = {
    {-0.1f, 0.1f, 0.0f},
    {-0.1f, -0.1f, 0.0f},
    {0.1f, -0.1f, 0.0f},
    {0.1f, 0.1f, 0.0f},
};

void draw_explode(int j, char c)
{
  struct explosion* e = &explosion[j];
  int i;

  glColor3ubv(col[(int)c][14]);
  // All squares face the viewer; without this they would be lit with
  // whatever normal the last polygon drawn left behind.
  glNormal3f(0.0f, 0.0f, 1.0f);
  glVertexPointer(3, GL_FLOAT, 0, particle_quad);
  // The offsets are not undone between particles: each one sits at its
  // offset from the previous one, so the cloud is a wandering chain.
  for (i = 0; i < e->anz; i++) {
    float k = e->partikel[i] * e->mult;
    glTranslatef(k * partikel[0][i].x, k * partikel[0][i].y, k * partikel[0][i].z);
    glDrawArrays(GL_QUADS, 0, 4);
  }
}

void draw_circle_explode(float scale)
{
  glScalef(scale, scale, scale);
  glVertexPointer(2, GL_FLOAT, 0, sinus10);
  glDrawElements(GL_LINE_LOOP, 36, GL_UNSIGNED_BYTE, circleindex);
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
