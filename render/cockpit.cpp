// The cockpit panel along the bottom of the screen: the panel picture with
// the party logos and the screen noise, the two scanner scopes and the
// monitor with the target view or the front view.
#include "cockpit.h"

#include <math.h>
#include <stdlib.h>
#include <GL/glu.h>

#include "variablen.h"
#include "gfx.h"
#include "maths.h"
#include "scene.h"

// The reticle of the front view: four arms around the centre, at depth 1.
static const GLint zielkreuz[8][3] = {
    {-10, 0, 1}, {-2, 0, 1}, {10, 0, 1}, {2, 0, 1}, {0, -10, 1}, {0, -2, 1}, {0, 10, 1}, {0, 2, 1},
};

int section_offset(int section)
{
  int extra = screen_width() - PANEL_WIDTH;

  if (extra <= 0 || section == SECTION_LEFT)
    return 0;
  return section == SECTION_MIDDLE ? extra / 2 : extra;
}

// Screen row of the panel picture's top row: the panel keeps to the bottom.
static int panel_top(void)
{
  return screen_height() - PANEL_HEIGHT;
}

// A bitmap at picture place (x, y) (from the panel's top) of a section.
static void blit_at(BITMAP* b, int section, int x, int y, int w, int h)
{
  if (b)
    blit(b, screen, 0, 0, section_offset(section) + x, panel_top() + y, w, h);
}

// Picture columns x0..x1-1 of the panel at their section's place.
static void blit_section(int section, int x0, int x1)
{
  blit(bmp, screen, x0, 0, section_offset(section) + x0, panel_top(), x1 - x0, PANEL_HEIGHT);
}

static int picture_colour(int x, int y)
{
  int c = getpixel(bmp, x, y);
  int d = bitmap_color_depth(bmp);
  return makecol(getr_depth(d, c), getg_depth(d, c), getb_depth(d, c));
}

static void rivet(int x, int y)
{
  circlefill(screen, x + 1, y + 1, 2, makecol(20, 20, 20));
  circlefill(screen, x, y, 1, makecol(112, 112, 112));
  putpixel(screen, x, y, makecol(165, 165, 165));
}

// A blank raised plate over the screen columns x0..x1-1 where the panel
// sections part on a wide screen. Each row continues the panel metal of
// picture column `metal` (the lip, its shadow, the brushed rows), so the
// plate sits in the console like the picture's own.
static void filler(int x0, int x1, int metal)
{
  int top = panel_top();
  int y, k;

  if (x1 - x0 < 1 || metal < 0 || metal >= bmp->w)
    return;
  for (y = 0; y < PANEL_HEIGHT && y < bmp->h; y++)
    hline(screen, x0, top + y, x1 - 1, picture_colour(metal, y));
  if (x1 - x0 < 16)
    return;
  // Raised: light top and left, dark bottom and right, two pixels wide.
  for (k = 0; k < 2; k++) {
    int light = makecol(125 - 30 * k, 125 - 30 * k, 125 - 30 * k);
    int dark = makecol(22 + 20 * k, 22 + 20 * k, 22 + 20 * k);
    hline(screen, x0 + 1 + k, top + 9 + k, x1 - 2 - k, light);
    vline(screen, x0 + 1 + k, top + 9 + k, top + 110 - k, light);
    hline(screen, x0 + 1 + k, top + 110 - k, x1 - 2 - k, dark);
    vline(screen, x1 - 2 - k, top + 9 + k, top + 110 - k, dark);
  }
  rivet(x0 + 7, top + 15);
  rivet(x1 - 8, top + 15);
  rivet(x0 + 7, top + 104);
  rivet(x1 - 8, top + 104);
}

// The panel picture cut into its three sections, the gaps filled.
static void draw_panel_picture(void)
{
  int middle = section_offset(SECTION_MIDDLE);
  int right = section_offset(SECTION_RIGHT);

  if (!bmp)
    return;
  blit_section(SECTION_LEFT, 0, SEAM_MIDDLE);
  blit_section(SECTION_MIDDLE, SEAM_MIDDLE, SEAM_RIGHT);
  blit_section(SECTION_RIGHT, SEAM_RIGHT, PANEL_WIDTH);
  filler(SEAM_MIDDLE, SEAM_MIDDLE + middle, SEAM_MIDDLE - 1);
  filler(SEAM_RIGHT + middle, SEAM_RIGHT + right, SEAM_RIGHT - 1);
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
  blit(rauschen, screen, column, row, section_offset(SECTION_MIDDLE) + 267, panel_top() + 13, 172, 90);
}

void draw_cockpit(void)
{
  int t = player_target();

  allegro_gl_set_allegro_mode();
  draw_panel_picture();
  if (t != NO_TARGET && unit[t].party >= 0 && unit[t].party < 4)
    blit_at(logo[unit[t].party], SECTION_MIDDLE, 267, 13, 30, 35);
  blit_at(logo[PARTY_PLAYER], SECTION_RIGHT, 463, 31, 30, 35);
  if (chrono_since(mrauschen) < 0)
    blit_noise();
  allegro_gl_unset_allegro_mode();
  glDisable(GL_DEPTH_TEST);
}

static void panel_viewport(const panel_rect* r)
{
  glViewport(section_offset(r->section) + r->x, r->y, r->w, r->h);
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
  panel_viewport(heading->z > 0 ? &FRONT_SCOPE : &REAR_SCOPE);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  gluOrtho2D(-22, 22, -22, 22);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glBegin(GL_POINTS);
  glVertex2i(scope_offset(heading->x), scope_offset(heading->y));
  glEnd();
}

// The monitor's views draw below its caption bar.
static void monitor_clip(bool on)
{
  if (on) {
    glEnable(GL_SCISSOR_TEST);
    glScissor(section_offset(MONITOR_VIEW.section) + MONITOR_VIEW.x, MONITOR_VIEW.y, MONITOR_VIEW.w,
              MONITOR_CAPTION.y - MONITOR_VIEW.y);
  } else {
    glDisable(GL_SCISSOR_TEST);
  }
}

static void monitor_projection(float monwink)
{
  panel_viewport(&MONITOR_VIEW);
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
  float size = model[unit[u].model].size;
  double angle;
  float monwink;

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
  const float* up = unit[SLOT_PLAYER].m.v[1];
  const float* back = unit[SLOT_PLAYER].m.v[2];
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
    gluLookAt(camera.pos.x, camera.pos.y, camera.pos.z, camera.pos.x + dx, camera.pos.y + dy,
              camera.pos.z + dz, up[0], up[1], up[2]);
  else
    gluLookAt(camera.pos.x, camera.pos.y, camera.pos.z, camera.pos.x + dx, camera.pos.y + dy,
              camera.pos.z + dz, back[0], back[1], back[2]);
  return monwink;
}

// The target's root part as lines, in its own frame.
static void draw_target_outline(short u)
{
  short mod = unit[u].model;
  const O3D* ob;
  int i;

  if (model[mod].obj_anz <= 0 || !model[mod].o3d)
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
    if (!s->active || (own_only && s->property != SLOT_PLAYER))
      continue;
    glPushMatrix();
    glTranslatef(s->pos.x, s->pos.y, s->pos.z);
    if (s->type == LASER) {
      glMultMatrix_allegro(&s->m);
      draw_object_lines(MODEL_SHOT, 0);
    } else if (s->type == PLASMA) {
      glMultMatrix_allegro(&unit[SLOT_PLAYER].m);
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
    if (!e->active || (own_only && e->property != SLOT_PLAYER))
      continue;
    glPushMatrix();
    glTranslatef(e->pos.x, e->pos.y, e->pos.z);
    glMultMatrix_allegro(&unit[SLOT_PLAYER].m);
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
  get_heading(&unit[SLOT_PLAYER].m, &unit[SLOT_PLAYER].pos, &vorhalt, &heading);
  monwink = set_target_view(u);
  monitor_clip(true);

  glColor4ub(100, 128, 0, 0);
  draw_target_outline(u);
  draw_monitor_shots(true);
  for (k = 0; k < AL.u.anz; k++) {
    short m = AL.u.i[k];
    if (unit[m].active && unit[m].type == UNIT_MISSILE && unit[m].property == SLOT_PLAYER)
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
  monitor_clip(false);
}

void draw_monitor2(void)
{
  int k;

  panel_viewport(&MONITOR_VIEW);
  monitor_clip(true);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  // The monitor's own width to height, so circles stay round in it.
  gluPerspective(init.zoom, (double)MONITOR_VIEW.w / MONITOR_VIEW.h, init.near_clip, init.far_clip);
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
  monitor_clip(false);
}
