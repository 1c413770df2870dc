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
  int extra = screen_width() - screen_panel_scale() * PANEL_WIDTH;

  if (extra <= 0 || section == SECTION_LEFT)
    return 0;
  return section == SECTION_MIDDLE ? extra / 2 : extra;
}

void panel_place(const panel_rect* r, int* x, int* y, int* w, int* h)
{
  int s = screen_panel_scale();

  *x = section_offset(r->section) + s * r->x;
  *y = s * r->y;
  *w = s * r->w;
  *h = s * r->h;
}

// Where this frame's panel picture is drawn: straight onto the screen at
// scale 1 (with its top row at `dst_top`), else into a memory picture of the
// panel's rows at the screen's width, each picture pixel a block of
// `ps` x `ps`, which then goes onto the screen in one blit.
static BITMAP* dst;
static int dst_top;
static int ps = 1;
static BITMAP* canvas;

// The memory picture of the scaled panel, made again only when the screen's
// size changes; NULL when there is no memory for it.
static BITMAP* panel_canvas(void)
{
  int w = screen_width();
  int h = screen_panel_rows();

  if (canvas && (canvas->w != w || canvas->h != h)) {
    destroy_bitmap(canvas);
    canvas = NULL;
  }
  if (!canvas)
    canvas = create_bitmap_ex(bitmap_color_depth(screen), w, h);
  return canvas;
}

void release_panel_canvas(void)
{
  if (canvas)
    destroy_bitmap(canvas);
  canvas = NULL;
}

// The window (sx, sy, w, h) of a picture at screen column x and panel row y
// (from the panel's top, in picture rows), grown by the panel's scale.
static void put(BITMAP* src, int sx, int sy, int w, int h, int x, int y)
{
  if (!src)
    return;
  if (ps == 1) {
    blit(src, dst, sx, sy, x, dst_top + y, w, h);
    return;
  }
  // stretch_blit neither clips its source nor converts colours.
  if (w > src->w - sx)
    w = src->w - sx;
  if (h > src->h - sy)
    h = src->h - sy;
  if (sx < 0 || sy < 0 || w <= 0 || h <= 0 || bitmap_color_depth(src) != bitmap_color_depth(dst))
    return;
  stretch_blit(src, dst, sx, sy, w, h, x, dst_top + ps * y, ps * w, ps * h);
}

// Panel row y over the screen columns x0..x1, a block row when scaled.
static void panel_hline(int x0, int x1, int y, int colour)
{
  if (ps == 1)
    hline(dst, x0, dst_top + y, x1, colour);
  else
    rectfill(dst, x0, dst_top + ps * y, x1, dst_top + ps * y + ps - 1, colour);
}

// Panel rows y0..y1 of a column starting at screen column x, `ps` wide.
static void panel_vline(int x, int y0, int y1, int colour)
{
  if (ps == 1)
    vline(dst, x, dst_top + y0, dst_top + y1, colour);
  else
    rectfill(dst, x, dst_top + ps * y0, x + ps - 1, dst_top + ps * y1 + ps - 1, colour);
}

static int picture_colour(int x, int y)
{
  int c = getpixel(bmp, x, y);
  int d = bitmap_color_depth(bmp);
  return makecol(getr_depth(d, c), getg_depth(d, c), getb_depth(d, c));
}

// A rivet centred on screen column x and panel row y.
static void rivet(int x, int y)
{
  int cy = dst_top + ps * y + (ps - 1) / 2;
  int cx = x + (ps - 1) / 2;

  circlefill(dst, cx + ps, cy + ps, 2 * ps, makecol(20, 20, 20));
  circlefill(dst, cx, cy, ps, makecol(112, 112, 112));
  if (ps == 1)
    putpixel(dst, cx, cy, makecol(165, 165, 165));
  else
    rectfill(dst, x, cy - (ps - 1) / 2, x + ps - 1, cy - (ps - 1) / 2 + ps - 1, makecol(165, 165, 165));
}

// A blank raised plate over the screen columns x0..x1-1 where the panel
// sections part on a wide screen. Each row continues the panel metal of
// picture column `metal` (the lip, its shadow, the brushed rows), so the
// plate sits in the console like the picture's own.
static void filler(int x0, int x1, int metal)
{
  int y, k;

  if (x1 - x0 < 1 || metal < 0 || metal >= bmp->w)
    return;
  for (y = 0; y < PANEL_HEIGHT && y < bmp->h; y++)
    panel_hline(x0, x1 - 1, y, picture_colour(metal, y));
  if (x1 - x0 < 16 * ps)
    return;
  // Raised: light top and left, dark bottom and right, two pixels wide.
  for (k = 0; k < 2; k++) {
    int light = makecol(125 - 30 * k, 125 - 30 * k, 125 - 30 * k);
    int dark = makecol(22 + 20 * k, 22 + 20 * k, 22 + 20 * k);
    int left = x0 + ps * (1 + k), right = x1 - ps * (2 + k);
    panel_hline(left, right + ps - 1, 9 + k, light);
    panel_vline(left, 9 + k, 110 - k, light);
    panel_hline(left, right + ps - 1, 110 - k, dark);
    panel_vline(right, 9 + k, 110 - k, dark);
  }
  rivet(x0 + ps * 7, 15);
  rivet(x1 - ps * 8, 15);
  rivet(x0 + ps * 7, 104);
  rivet(x1 - ps * 8, 104);
}

// Picture columns x0..x1-1 of the panel at their section's place.
static void put_section(int section, int x0, int x1)
{
  put(bmp, x0, 0, x1 - x0, PANEL_HEIGHT, section_offset(section) + ps * x0, 0);
}

// The panel picture cut into its three sections, the gaps filled.
static void draw_panel_picture(void)
{
  int middle = section_offset(SECTION_MIDDLE);
  int right = section_offset(SECTION_RIGHT);

  if (!bmp)
    return;
  put_section(SECTION_LEFT, 0, SEAM_MIDDLE);
  put_section(SECTION_MIDDLE, SEAM_MIDDLE, SEAM_RIGHT);
  put_section(SECTION_RIGHT, SEAM_RIGHT, PANEL_WIDTH);
  filler(ps * SEAM_MIDDLE, middle + ps * SEAM_MIDDLE, SEAM_MIDDLE - 1);
  filler(middle + ps * SEAM_RIGHT, right + ps * SEAM_RIGHT, SEAM_RIGHT - 1);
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
  put(rauschen, column, row, 172, 90, section_offset(SECTION_MIDDLE) + ps * 267, 13);
}

// A logo at picture place (x, y) (from the panel's top) of a section.
static void put_logo(BITMAP* b, int section, int x, int y)
{
  put(b, 0, 0, 30, 35, section_offset(section) + ps * x, y);
}

void draw_cockpit(void)
{
  int t = player_target();

  allegro_gl_set_allegro_mode();
  ps = screen_panel_scale();
  dst = ps > 1 ? panel_canvas() : NULL;
  if (dst) {
    dst_top = 0;
    if (!bmp)
      clear_to_color(dst, makecol(40, 40, 40));
  } else {
    ps = 1;
    dst = screen;
    dst_top = screen_height() - PANEL_HEIGHT;
  }
  draw_panel_picture();
  if (t != NO_TARGET && unit[t].party >= 0 && unit[t].party < 4)
    put_logo(logo[unit[t].party], SECTION_MIDDLE, 267, 13);
  put_logo(logo[PARTY_PLAYER], SECTION_RIGHT, 463, 31);
  if (chrono_since(mrauschen) < 0)
    blit_noise();
  if (dst != screen)
    blit(dst, screen, 0, 0, 0, screen_height() - dst->h, dst->w, dst->h);
  allegro_gl_unset_allegro_mode();
  glDisable(GL_DEPTH_TEST);
}

static void panel_viewport(const panel_rect* r)
{
  int x, y, w, h;

  panel_place(r, &x, &y, &w, &h);
  glViewport(x, y, w, h);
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
    int x, y, w, h;
    panel_place(&MONITOR_VIEW, &x, &y, &w, &h);
    glEnable(GL_SCISSOR_TEST);
    glScissor(x, y, w, screen_panel_scale() * (MONITOR_CAPTION.y - MONITOR_VIEW.y));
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
