// The cockpit panel along the bottom of the screen: the panel picture with
// the party logos and the screen noise, the two scanner scopes and the
// monitor with the target view or the front view.
#include "cockpit.h"

#include <math.h>
#include <stdlib.h>
#include <GL/glu.h>

#include "variablen.h"
#include "explode.h"
#include "frame.h"
#include "motion.h"
#include "scene.h"

// The reticle of the front view: four arms around the centre, at depth 1.
static const GLint zielkreuz[8][3] = {
  {-10, 0, 1}, {-2, 0, 1}, {10, 0, 1}, {2, 0, 1},
  {0, -10, 1}, {0, -2, 1}, {0, 10, 1}, {0, 2, 1},
};

// Panel bitmaps are laid out for a 480-row screen; on taller screens they
// move down with the bottom edge, where the OpenGL-drawn parts are.
static int panel_shift(void)
{
  return screen_height() - 480;
}

static void blit_if(BITMAP* b, int x, int y, int w, int h)
{
  if (b)
    blit(b, screen, 0, 0, x, y + panel_shift(), w, h);
}

// A 172 x 90 window of the noise picture at a fresh place every frame.
static void blit_noise(void)
{
  int row = rand() % 164;
  int column = rand() % 84;

  if (!rauschen)
    return;
  // A picture smaller than 255 x 253 keeps the window inside
  // it; blit clips whatever is still too large.
  if (row > rauschen->h - 90)
    row = rauschen->h > 90 ? rauschen->h - 90 : 0;
  if (column > rauschen->w - 172)
    column = rauschen->w > 172 ? rauschen->w - 172 : 0;
  blit(rauschen, screen, column, row, 267, 380 + panel_shift(), 172, 90);
}

void draw_cockpit(void)
{
  int t = player_target();

  allegro_gl_set_allegro_mode();
  blit_if(bmp, 0, 367, 640, 113);
  if (t != 0 && unit[t].party >= 0 && unit[t].party < 4)
    blit_if(logo[unit[t].party], 267, 380, 30, 35);
  blit_if(logo[0], 463, 398, 30, 35);
  if (mrauschen > chrono)
    blit_noise();
  allegro_gl_unset_allegro_mode();
  glDisable(GL_DEPTH_TEST);
}

// Scope offset of one heading component: 22 for a right angle to the
// flight axis, truncated like the pixel grid of the scope.
static int scope_offset(float h)
{
  if (h > 1.0f)
    h = 1.0f;
  else if (h < -1.0f)
    h = -1.0f;
  return (int)(-22.0f * h);
}

void draw_scanner_point(VECTOR* heading)
{
  // A heading without direction (a unit at the camera) has no place.
  if (isnan(heading->x) || isnan(heading->y))
    return;
  if (heading->z > 0)
    glViewport(17, 37, 43, 43);
  else
    glViewport(582, 37, 43, 43);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  gluOrtho2D(-22, 22, -22, 22);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glBegin(GL_POINTS);
  glVertex2i(scope_offset(heading->x), scope_offset(heading->y));
  glEnd();
}

static void monitor_projection(float monwink)
{
  glViewport(265, 8, 175, 92);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  // Near plane 0: nothing in the monitor uses the depth buffer.
  gluPerspective(monwink, 1.902, 0, 200);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
}

// 1.2 times the angle the target's size subtends, so it fills the monitor.
static float target_view_angle(short u)
{
  float dx = camera.pos.x - unit[u].pos.x;
  float dy = camera.pos.y - unit[u].pos.y;
  float dz = camera.pos.z - unit[u].pos.z;
  float dist = vector_length_f(dx, dy, dz);
  float size = 0.0f;
  double angle;
  float monwink;

  if (unit[u].model >= 0 && unit[u].model < MAX_MODELS)
    size = model[unit[u].model].size;
  // At the target's own position it fills the whole view.
  angle = dist > 0.0f ? atan(size / dist) : 3.141592653589793 / 2.0;
  monwink = (float)(angle * 180.0 / 3.141592653589793 * 1.2);
  // A target without extent still needs a proper perspective.
  if (!(monwink > 0.01f))
    monwink = 0.01f;
  return monwink;
}

static float length3(float x, float y, float z)
{
  return sqrtf(x * x + y * y + z * z);
}

float set_target_view(short u)
{
  float monwink = target_view_angle(u);
  const float* up = unit[0].m.v[1];
  const float* back = unit[0].m.v[2];
  float dx = unit[u].pos.x - camera.pos.x;
  float dy = unit[u].pos.y - camera.pos.y;
  float dz = unit[u].pos.z - camera.pos.z;
  float len = length3(dx, dy, dz);
  float cx, cy, cz;

  monitor_projection(monwink);

  // From inside the target there is no direction to it: look along the
  // player's nose instead.
  if (!(len > 1e-3f)) {
    dx = -back[0];
    dy = -back[1];
    dz = -back[2];
    len = 1.0f;
  }
  // Straight above or below the player the up direction cannot be used;
  // the player's own z axis can.
  cx = dy * up[2] - dz * up[1];
  cy = dz * up[0] - dx * up[2];
  cz = dx * up[1] - dy * up[0];
  if (length3(cx, cy, cz) > 1e-3f * len)
    gluLookAt(camera.pos.x, camera.pos.y, camera.pos.z,
              camera.pos.x + dx, camera.pos.y + dy, camera.pos.z + dz,
              up[0], up[1], up[2]);
  else
    gluLookAt(camera.pos.x, camera.pos.y, camera.pos.z,
              camera.pos.x + dx, camera.pos.y + dy, camera.pos.z + dz,
              back[0], back[1], back[2]);
  return monwink;
}

// The target's root part as lines, in its own frame.
static void draw_target_outline(short u)
{
  short mod = unit[u].model;
  const O3D* ob;
  int i;

  if (mod < 0 || mod >= MAX_MODELS || model[mod].obj_anz <= 0 || !model[mod].o3d)
    return;
  ob = &model[mod].o3d[0];
  if (!ob->vert || !ob->line)
    return;
  glPushMatrix();
  glTranslatef(unit[u].pos.x, unit[u].pos.y, unit[u].pos.z);
  glMultMatrix_allegro(&unit[u].m);
  glDisable(GL_DEPTH_TEST);
  glBegin(GL_LINES);
  for (i = 0; i < 2 * ob->line_anz; i++)
    glVertex3fv(&ob->vert[(unsigned short)ob->line[i]].x);
  glEnd();
  glPopMatrix();
}

// Shots in flight, as lines (laser) or discs (plasma).
static void draw_monitor_shots(bool own_only)
{
  int k;

  for (k = 0; k < AL.shot.anz; k++) {
    struct shot* s = &shot[AL.shot.i[k]];
    if (!s->active || (own_only && s->property != 0))
      continue;
    glPushMatrix();
    glTranslatef(s->pos.x, s->pos.y, s->pos.z);
    if (s->type == LASER) {
      glMultMatrix_allegro(&s->m);
      draw_object_lines(15, 0);
    } else if (s->type == PLASMA) {
      glMultMatrix_allegro(&unit[0].m);
      draw_circle(0.2f);
    }
    glPopMatrix();
  }
}

static void draw_monitor_explosions(bool own_only)
{
  int k;

  glColor4ub(125, 160, 0, 0);
  for (k = 0; k < AL.explosion.anz; k++) {
    struct explosion* e = &explosion[AL.explosion.i[k]];
    if (!e->active || (own_only && e->property != 0))
      continue;
    glPushMatrix();
    glTranslatef(e->pos.x, e->pos.y, e->pos.z);
    glMultMatrix_allegro(&unit[0].m);
    draw_circle_explode(e->mult);
    glPopMatrix();
  }
}

// One ladder of 36 rungs around the view axis; rung 0 is the bright one.
static void draw_ladder(bool elevation)
{
  int k;

  glBegin(GL_LINES);
  for (k = 0; k < 36; k++) {
    float s = 10.0f * sinus10[k][0];
    float c = 10.0f * sinus10[k][1];
    if (k == 0)
      glColor4ub(100, 128, 0, 0);
    else if (k == 1)
      glColor4ub(50, 64, 0, 0);
    if (elevation) {
      glVertex3f(10.0f, s, c);
      glVertex3f(-10.0f, s, c);
    } else {
      glVertex3f(s, 10.0f, c);
      glVertex3f(s, -10.0f, c);
    }
  }
  glEnd();
}

void draw_monitor(short u)
{
  VECTOR heading = {0.0f, 0.0f, 1.0f};
  float monwink;
  int k;

  // From the lead point back to the player, in the player's frame.
  get_heading(&unit[0].m, &unit[0].pos, &vorhalt, &heading);
  monwink = set_target_view(u);

  glColor4ub(100, 128, 0, 0);
  draw_target_outline(u);
  draw_monitor_shots(true);
  for (k = 0; k < AL.u.anz; k++) {
    short m = AL.u.i[k];
    if (unit[m].active && unit[m].type == UNIT_MISSILE && unit[m].property == 0)
      draw_unit_lines(m);
  }
  draw_monitor_explosions(true);

  // The ladders cross where the nose points, seen from the lead point.
  // A look direction of no length, or along the up vector, has no view.
  if (heading.z != 0.0f && !isnan(heading.y) && !isnan(heading.z)) {
    monitor_projection(monwink);
    gluLookAt(0, 0, 0, 0, heading.y, heading.z, 0, -1, 0);
    draw_ladder(true);
  }
  if ((heading.x != 0.0f || heading.z != 0.0f) && !isnan(heading.x) && !isnan(heading.z)) {
    monitor_projection(monwink);
    gluLookAt(0, 0, 0, heading.x, 0, heading.z, 0, 1, 0);
    draw_ladder(false);
  }
}

void draw_monitor2(void)
{
  int k;

  glViewport(265, 8, 175, 92);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  gluPerspective(init.zoom, init.aspect, init.near_clip, init.far_clip);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glMultMatrix_allegro(&camera.m);
  glTranslatef(-camera.pos.x, -camera.pos.y, -camera.pos.z);

  glColor4ub(100, 128, 0, 0);
  for (k = 0; k < RL.u.anz; k++)
    draw_unit_lines(RL.u.i[k]);
  draw_monitor_shots(false);
  draw_monitor_explosions(false);

  // The reticle at eye depth 1, still in the explosions' colour.
  glLoadIdentity();
  gluOrtho2D(-50, 50, -50, 50);
  glVertexPointer(3, GL_INT, 0, zielkreuz);
  glDrawArrays(GL_LINES, 0, 8);
}
