// One stereo frame: the two eye passes combined as a red/blue anaglyph,
// then the cockpit panel, scanner, monitor and HUD text in normal colour.
#include "frame.h"

#include <math.h>
#include <stdio.h>
#include <string.h>
#include <GL/glu.h>

#include "variablen.h"
#include "aim.h"
#include "cockpit.h"
#include "flight.h"
#include "font.h"
#include "scene.h"

// Each eye's light keeps the other eye's channels at the plain palette
// colour and lets its own channel brighten a little with the facing.
static GLfloat light_ambient_l[4] = {0.93f, 1.0f, 1.0f, 1.0f};
static GLfloat light_diffuse_l[4] = {0.1f, 0.0f, 0.0f, 1.0f};
static GLfloat light_ambient_r[4] = {1.0f, 1.0f, 0.93f, 1.0f};
static GLfloat light_diffuse_r[4] = {0.0f, 0.0f, 0.1f, 1.0f};

// The eye window set last, on the monitor plane, for the sky's own frustum.
static double eye_left, eye_right, eye_half;

// The sky's near and far planes: every star lies on the unit sphere, and a
// star in view is never so far off the axis that it comes nearer than this.
static const double SKY_NEAR = 0.01;
static const double SKY_FAR = 2.0;

// The aim marker's radius, as an angle (radians): 9 pixels at 640 x 480.
static const float AIM_MARKER_RADIUS = 0.008f;
// The lead mark's half-diagonal, as an angle: 8 pixels at 640 x 480.
static const float LEAD_MARK_RADIUS = 0.007f;
// The lead mark's palette entry: the brightest, (160, 5, 20) for the left
// eye and (0, 0, 240) for the right, apart from the aim ring's 13.
static const int LEAD_MARK_COLOUR = 15;

static_assert(PANEL_ROWS == PANEL_HEIGHT, "the view's and the panel's idea of the panel agree");

// One HUD line; snprintf keeps even a huge or NaN value inside it.
static char buf[64];

double view_half_height(void)
{
  int w = screen_width();
  int h = screen_height() - screen_panel_rows();

  // 0.16 m x 367 / 640 = 0.09175 m for the usual 0.32 m monitor at 640 x 480.
  if (w <= 0 || h <= 0)
    return 0.09175;
  return init.mb / 2.0 * h / w;
}

// Both eyes share the screen above the panel; only the window on the
// monitor plane shifts with the eye's own offset.
static void set_eye(const GLfloat* ambient, const GLfloat* diffuse, double left, double right)
{
  int w = screen_width();
  int rows = screen_panel_rows();
  int h = screen_height() - rows;

  eye_left = left;
  eye_right = right;
  eye_half = view_half_height();
  glLightfv(GL_LIGHT0, GL_AMBIENT, ambient);
  glLightfv(GL_LIGHT0, GL_DIFFUSE, diffuse);
  glViewport(0, rows, w, h > 0 ? h : 0);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glFrustum(left, right, -eye_half, eye_half, init.db, init.far_clip);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
}

void set_camera_l(void)
{
  set_eye(light_ambient_l, light_diffuse_l, init.an - init.mb / 2.0, init.an + init.mb / 2.0);
}

void set_camera_r(void)
{
  set_eye(light_ambient_r, light_diffuse_r, -init.mb / 2.0 - init.an, init.mb / 2.0 - init.an);
}

void move_camera_l(void)
{
  glMultMatrix_allegro(&camera.m);
  glTranslatef(camera.stereo.x - camera.pos.x, camera.stereo.y - camera.pos.y,
               camera.stereo.z - camera.pos.z);
}

void move_camera_r(void)
{
  glMultMatrix_allegro(&camera.m);
  glTranslatef(-camera.pos.x - camera.stereo.x, -camera.pos.y - camera.stereo.y,
               -camera.pos.z - camera.stereo.z);
}

void init_lighting(void)
{
  static GLfloat position[4] = {1.0f, 1.0f, 1.0f, 0.0f};
  static GLfloat specular[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  static GLfloat ambient[4] = {0.9f, 1.0f, 1.0f, 1.0f};
  static GLfloat diffuse[4] = {0.1f, 0.0f, 0.0f, 1.0f};
  static GLfloat model_ambient[4] = {0.0f, 0.0f, 0.0f, 1.0f};

  // Given with the identity modelview, so the light stays fixed to the eye.
  glLightfv(GL_LIGHT0, GL_POSITION, position);
  glLightfv(GL_LIGHT0, GL_SPECULAR, specular);
  glLightfv(GL_LIGHT0, GL_AMBIENT, ambient);
  glLightfv(GL_LIGHT0, GL_DIFFUSE, diffuse);
  glLightModelfv(GL_LIGHT_MODEL_AMBIENT, model_ambient);
  glEnable(GL_COLOR_MATERIAL);
  glEnable(GL_LIGHTING);
  glEnable(GL_LIGHT0);
}

// Directions drawn as such: the eye's own window scaled down to a near plane
// well inside the unit sphere, and the view rotation only, so a point at
// unit distance shows only its direction, at every monitor distance.
static void sky_begin(void)
{
  double k = init.db > 0.0f ? SKY_NEAR / init.db : 1.0;

  glDisable(GL_DEPTH_TEST);
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glLoadIdentity();
  glFrustum(eye_left * k, eye_right * k, -eye_half * k, eye_half * k, SKY_NEAR, SKY_FAR);
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glLoadIdentity();
  glMultMatrix_allegro(&camera.m);
}

static void sky_end(void)
{
  glPopMatrix();
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  glMatrixMode(GL_MODELVIEW);
}

// Stars at unit distance with the view rotation only, behind everything.
static void draw_sky(bool c)
{
  glPointSize(2.0f * screen_panel_scale());
  sky_begin();
  draw_stars(c);
  sky_end();
}

// Where a mark of this radius (an angle) for the direction l (the ship's
// own frame) stands: l itself while the whole mark lies in the view (true);
// otherwise the point of the view's edge on the line from the centre
// towards l (false), so the player always sees which way it lies.
static bool view_place(const VECTOR* l, float radius, VECTOR* out)
{
  float tx, ty, s;
  // The view's half-width and half-height as tangents, less the mark; the
  // half-width less half the eye separation, so that both eyes' windows,
  // shifted by it, show a mark at the edge.
  float wx = (float)((init.mb / 2.0 - fabs(init.an)) / init.db) - radius;
  float wy = (float)(view_half_height() / init.db) - radius;

  if (l->z < 0 && fabsf(l->x) <= wx * -l->z && fabsf(l->y) <= wy * -l->z) {
    *out = *l;
    return true;
  }
  tx = l->x;
  ty = l->y;
  if (sqrtf(tx * tx + ty * ty) <= 1e-6f) {
    tx = 1;  // straight behind: the ship turns right, as steer_to_aim does
    ty = 0;
  }
  s = fminf(tx != 0 ? wx / fabsf(tx) : INFINITY, ty != 0 ? wy / fabsf(ty) : INFINITY);
  *out = {tx * s, ty * s, -1};
  return false;
}

// A direction of the ship's own frame in the world, unit length.
static void world_direction(const VECTOR* l, VECTOR* d)
{
  const MATRIX_f* m = &unit[SLOT_PLAYER].m;

  // The transpose of the ship's frame.
  d->x = m->v[0][0] * l->x + m->v[1][0] * l->y + m->v[2][0] * l->z;
  d->y = m->v[0][1] * l->x + m->v[1][1] * l->y + m->v[2][1] * l->z;
  d->z = m->v[0][2] * l->x + m->v[1][2] * l->y + m->v[2][2] * l->z;
  normalize_vector_f(&d->x, &d->y, &d->z);
}

// Where the aim marker stands, as a direction in the ship's own frame.
static void aim_marker_place(VECTOR* out)
{
  VECTOR l;

  aim_local(&l);
  view_place(&l, AIM_MARKER_RADIUS * screen_panel_scale(), out);
}

// A ring where the aim lies, over everything, in the markers' colour; it
// grows with the panel.
static void draw_aim_marker(bool c)
{
  VECTOR l, d;
  float radius = AIM_MARKER_RADIUS * screen_panel_scale();

  if (!aim.on || !(init.db > 0))
    return;
  aim_marker_place(&l);
  world_direction(&l, &d);

  sky_begin();
  glTranslatef(d.x, d.y, d.z);
  glMultMatrix_allegro(&unit[SLOT_PLAYER].m);
  glScalef(radius, radius, radius);
  glColor3ubv(col[c ? 1 : 0][13]);
  glLineWidth((float)screen_panel_scale());
  glBegin(GL_LINE_LOOP);
  for (int k = 0; k < 36; k++)
    glVertex3f(sinus10[k][0], sinus10[k][1], 0.0f);
  glEnd();
  glLineWidth(1.0f);
  sky_end();
}

// The lead mark's outline: a diamond with a dot at its centre, one unit
// from the centre to each corner.
static void lead_mark_lines(void)
{
  glBegin(GL_LINE_LOOP);
  glVertex3f(0.0f, 1.0f, 0.0f);
  glVertex3f(1.0f, 0.0f, 0.0f);
  glVertex3f(0.0f, -1.0f, 0.0f);
  glVertex3f(-1.0f, 0.0f, 0.0f);
  glEnd();
  glBegin(GL_POINTS);
  glVertex3f(0.0f, 0.0f, 0.0f);
  glEnd();
}

// The lead mark: where to point the nose to hit the target, a diamond of
// one size on the screen at any range, over everything.  In the view it
// stands at the lead point itself, so each eye draws it at the lead point's
// own depth; outside the view (or behind) it waits at the view's edge on
// the line towards the lead point, like the aim ring.  The modelview matrix
// holds the eye's view.
static void draw_lead_mark(bool c)
{
  VECTOR l, p, d;
  const MATRIX_f* m = &unit[SLOT_PLAYER].m;
  float scale = (float)screen_panel_scale();
  float radius = LEAD_MARK_RADIUS * scale;

  if (player_target() == NO_TARGET || !(init.db > 0))
    return;
  d.x = vorhalt.x - camera.pos.x;
  d.y = vorhalt.y - camera.pos.y;
  d.z = vorhalt.z - camera.pos.z;
  l.x = m->v[0][0] * d.x + m->v[0][1] * d.y + m->v[0][2] * d.z;
  l.y = m->v[1][0] * d.x + m->v[1][1] * d.y + m->v[1][2] * d.z;
  l.z = m->v[2][0] * d.x + m->v[2][1] * d.y + m->v[2][2] * d.z;

  glDisable(GL_DEPTH_TEST);
  glColor3ubv(col[c ? 1 : 0][LEAD_MARK_COLOUR]);
  glLineWidth(scale);
  glPointSize(2.0f * scale);
  // In the view, and beyond the monitor plane where the eyes' views begin.
  if (view_place(&l, radius, &p) && -l.z > init.db) {
    float size = radius * -l.z;
    glPushMatrix();
    glTranslatef(vorhalt.x, vorhalt.y, vorhalt.z);
    glMultMatrix_allegro(&unit[SLOT_PLAYER].m);
    glScalef(size, size, size);
    lead_mark_lines();
    glPopMatrix();
  } else {
    // At the edge, or nearer than the monitor: its direction, at infinity.
    world_direction(&p, &d);
    sky_begin();
    glTranslatef(d.x, d.y, d.z);
    glMultMatrix_allegro(&unit[SLOT_PLAYER].m);
    glScalef(radius, radius, radius);
    lead_mark_lines();
    sky_end();
  }
  glLineWidth(1.0f);
  glEnable(GL_DEPTH_TEST);
}

static void draw_scanner(void)
{
  int k, t;
  float s = (float)screen_panel_scale();

  glColor4ub(200, 255, 0, 0);
  glPointSize(2.0f * s);
  // The first entry is the player's own ship.
  for (k = 1; k < AL.u.anz; k++) {
    int u = AL.u.i[k];
    if (unit[u].active)
      draw_scanner_point(&unit[u].heading);
  }
  glPointSize(s);
  for (k = 0; k < AL.shot.anz; k++) {
    int s = AL.shot.i[k];
    if (shot[s].active)
      draw_scanner_point(&shot[s].heading);
  }
  glColor4ub(255, 255, 255, 0);
  glPointSize(3.0f * s);
  t = player_target();
  if (t != NO_TARGET)
    draw_scanner_point(&unit[t].heading);
}

static void draw_monitor_choice(void)
{
  int t;

  // While the noise runs the panel's noise picture stands in the monitor.
  if (chrono_since(mrauschen) <= 0)
    return;
  t = player_target();
  if (t != NO_TARGET && !button_pressed)
    draw_monitor((short)t);
  else
    draw_monitor2();
}

static void hud_line(const char* format, double value)
{
  snprintf(buf, sizeof(buf), format, value);
  draw_string(buf);
}

// A block of HUD lines at picture place (x, y) in its room, at the panel's
// scale; the lines are clipped to the room, so not even an absurd value
// reaches a neighbour.
static void hud_block_begin(int room, float x, float y)
{
  const panel_rect* r = &HUD_ROOM[room];
  float s = (float)screen_panel_scale();
  int rx, ry, rw, rh;

  panel_place(r, &rx, &ry, &rw, &rh);
  glEnable(GL_SCISSOR_TEST);
  glScissor(rx, ry, rw, rh);
  glPushMatrix();
  glTranslatef((float)section_offset(r->section) + s * x, s * y, 0.0f);
  glScalef(s, s, 1.0f);
}

static void hud_block_end(void)
{
  glPopMatrix();
  glDisable(GL_SCISSOR_TEST);
}

// Text of the model font at `scale` times its size, centred on x.
static void centred_text(const char* text, float x, float y, float scale)
{
  int n = (int)strlen(text);
  glPushMatrix();
  // The last glyph is 3 wide in its 4-pixel cell.
  glTranslatef(x - (4.0f * n - 1.0f) * scale / 2.0f, y, 0.0f);
  glScalef(scale, scale, 1.0f);
  draw_string(text);
  glPopMatrix();
}

// "Docked", the flight time and the kills on a plate in the middle of the
// view.
static void draw_docked_message(void)
{
  float s = (float)screen_panel_scale();
  int rows = screen_panel_rows();
  float cx = screen_width() / 2.0f;
  float cy = rows + (screen_height() - rows) / 2.0f;
  float hw = 96.0f * s, hh = 38.0f * s;

  glDisable(GL_LIGHTING);
  glColor3ub(16, 18, 20);
  glBegin(GL_QUADS);
  glVertex2f(cx - hw, cy - hh);
  glVertex2f(cx + hw, cy - hh);
  glVertex2f(cx + hw, cy + hh);
  glVertex2f(cx - hw, cy + hh);
  glEnd();
  glColor3ub(100, 128, 0);
  glBegin(GL_LINE_LOOP);
  glVertex2f(cx - hw + 2.5f * s, cy - hh + 2.5f * s);
  glVertex2f(cx + hw - 2.5f * s, cy - hh + 2.5f * s);
  glVertex2f(cx + hw - 2.5f * s, cy + hh - 2.5f * s);
  glVertex2f(cx - hw + 2.5f * s, cy + hh - 2.5f * s);
  glEnd();
  glColor3ub(200, 255, 0);
  centred_text("Docked", cx, cy + 10.0f * s, 4.0f * s);
  snprintf(buf, sizeof(buf), "flight time %s", flight_time_text());
  glColor3ub(100, 128, 0);
  centred_text(buf, cx, cy - 10.0f * s, 2.0f * s);
  snprintf(buf, sizeof(buf), "kills %d", player_kills);
  centred_text(buf, cx, cy - 26.0f * s, 2.0f * s);
  glEnable(GL_LIGHTING);
}

static void draw_hud(void)
{
  int t = player_target();
  bool monitor_on = chrono_since(mrauschen) > 0;

  glViewport(0, 0, init.aufl_w, init.aufl_h);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  gluOrtho2D(0, init.aufl_w, 0, init.aufl_h);
  glColor4ub(100, 128, 0, 0);

  hud_block_begin(ROOM_OWN_SHIP, 510, 50);
  hud_line("spd : %.0f\n", unit[SLOT_PLAYER].speed_ist.z);
  hud_line("trst: %.0f\n", unit[SLOT_PLAYER].speed_soll.z);
  hud_line("shld: %.0f\n", unit[SLOT_PLAYER].shield);
  hud_line("hull: %.0f\n", unit[SLOT_PLAYER].hull);
  // The counter's digits stand 8 high on a 6-pixel line: one more row gap
  // and two rows of their own keep them off the hull line.
  glTranslatef(0.0f, -3.0f, 0.0f);
  draw_integer(q);
  hud_block_end();

  if (t != NO_TARGET && monitor_on) {
    struct unit* tu = &unit[t];
    float dx = tu->pos.x - unit[SLOT_PLAYER].pos.x;
    float dy = tu->pos.y - unit[SLOT_PLAYER].pos.y;
    float dz = tu->pos.z - unit[SLOT_PLAYER].pos.z;

    hud_block_begin(ROOM_CAPTION, 331, 95);
    draw_string("target view");
    hud_block_end();

    // The target's values have their own plate left of the monitor, where
    // neither the outline nor the ladders run through them.
    hud_block_begin(ROOM_TARGET, 126, 91);
    hud_line("spd : %.0f\n", tu->speed_ist.z);
    hud_line("hull: %.0f\n", tu->hull);
    hud_line("dist: %.0f\n", vector_length_f(dx, dy, dz));
    hud_line("shld: %.0f\n", tu->shield);
    hud_line("size: %.1f\n", model[tu->model].size);
    hud_block_end();
  }

  if (t == NO_TARGET && monitor_on) {
    hud_block_begin(ROOM_CAPTION, 329, 95);
    draw_string("front view");
    hud_block_end();
  }

  hud_block_begin(ROOM_STATUS, 127, 35);
  snprintf(buf, sizeof(buf), "joy: %d\n", (int)stick.state);
  draw_string(buf);
  hud_line("fps: %.0f\n", fps_rate);
  hud_line("eye seperation %.1fmm\n", init.aa * 1000.0);
  hud_block_end();

  if (docked)
    draw_docked_message();
}

void render_frame(void)
{
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

  // Left eye, all channels.
  set_camera_l();
  draw_sky(0);
  glEnable(GL_DEPTH_TEST);
  move_camera_l();
  render_pipeline(0);
  draw_lead_mark(0);
  draw_aim_marker(0);

  // Right eye, blue only, over the left image.
  glClear(GL_DEPTH_BUFFER_BIT);
  glColorMask(GL_FALSE, GL_FALSE, GL_TRUE, GL_FALSE);
  set_camera_r();
  draw_sky(1);
  glEnable(GL_DEPTH_TEST);
  move_camera_r();
  render_pipeline(1);
  draw_lead_mark(1);
  draw_aim_marker(1);

  // The cockpit phase, and the next frame's left pass, write every channel.
  glViewport(0, 0, screen_width(), screen_height());
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);

  // The panel's lines grow with it.
  glLineWidth((float)screen_panel_scale());
  draw_cockpit();
  draw_scanner();
  draw_monitor_choice();
  draw_hud();
  glLineWidth(1.0f);
  glFlush();
}

void render(void)
{
  render_frame();
  allegro_gl_flip();
}
