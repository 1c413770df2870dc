// Shots against units and units against units, with the consequences.
// Fighters are spheres, met by the path a shot or missile has flown since the
// last check, taken relative to the fighter; objects and missiles are tested
// with their meshes.
#include "collision.h"

#include <math.h>
#include <allegro.h>
#include <alleggl.h>

#include "variablen.h"
#include "coldet.h"
#include "damage.h"
#include "explode.h"
#include "flight.h"
#include "maths.h"
#include "sound.h"
#include "world.h"

// Scratch placements: units of one model share a mesh, so each query
// places the meshes just before it asks.
static MATRIX_f tm0, tm1;
static GLfloat glm0[16], glm1[16];

static void place_unit(short u, MATRIX_f* tm, GLfloat* glm)
{
  get_translation_matrix_f(tm, unit[u].pos.x, unit[u].pos.y, unit[u].pos.z);
  matrix_mul_f(&unit[u].m, tm, tm);
  allegro_gl_MATRIX_f_to_GLfloat(tm, glm);
}

static float radius(short u)
{
  return model[unit[u].model].size / 2;
}

static float distance(VECTOR* a, VECTOR* b)
{
  float dx = a->x - b->x;
  float dy = a->y - b->y;
  float dz = a->z - b->z;
  return sqrtf(dx * dx + dy * dy + dz * dz);
}

// Where the path of a shot or missile, which has moved by `moved` up to
// `pos` since the last check, first comes inside fighter f's sphere, taken
// relative to f's own motion in that time: the point is given in f's place
// now, so a burst started there sits on f. False when the path stays
// outside (touching is not inside). A path of no length is the plain test
// of the position.
static bool path_enters_sphere(VECTOR* pos, VECTOR* moved, short f, VECTOR* entry)
{
  struct unit* n = &unit[f];
  double r = radius(f);
  double d[3] = {(double)moved->x - n->moved.x, (double)moved->y - n->moved.y, (double)moved->z - n->moved.z};
  double p[3] = {(double)pos->x - n->pos.x - d[0], (double)pos->y - n->pos.y - d[1],
                 (double)pos->z - n->pos.z - d[2]};
  double a = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
  double b = p[0] * d[0] + p[1] * d[1] + p[2] * d[2];
  double c = p[0] * p[0] + p[1] * p[1] + p[2] * p[2] - r * r;
  double t = 0.0;

  // Outside at the start: the first of the two meeting points, if the path
  // reaches it. Without a meeting, or only at a touch, it stays outside.
  if (!(c < 0.0)) {
    double disc = b * b - a * c;
    if (!(a > 0.0) || !(b < 0.0) || !(disc > 0.0))
      return false;
    t = (-b - sqrt(disc)) / a;
    if (!(t < 1.0))
      return false;
  }
  entry->x = (float)(n->pos.x + p[0] + t * d[0]);
  entry->y = (float)(n->pos.y + p[1] + t * d[1]);
  entry->z = (float)(n->pos.z + p[2] + t * d[2]);
  return true;
}

// How far apart on one axis a shot or missile that moved by `moved` and
// fighter f may stand now, when the path between them may have come inside
// f's sphere since the last check.
static float path_reach(VECTOR* moved, short f)
{
  float dx = fabsf(moved->x - unit[f].moved.x);
  float dy = fabsf(moved->y - unit[f].moved.y);
  float dz = fabsf(moved->z - unit[f].moved.z);
  return radius(f) + fmaxf(dx, fmaxf(dy, dz));
}

// An explosion at pos that drifts with unit u.
static void explode_with(VECTOR* pos, short u, char property, bool dir)
{
  start_explode(pos, &unit[u].m, &unit[u].speed_ist.z, property, dir, NULL);
}

bool shot_collision_check(short u, short i)
{
  CollisionModel3D* mesh = colmodel[unit[u].model];

  if (!mesh)
    return false;
  place_unit(u, &tm0, glm0);
  mesh->setTransform(glm0);
  // The ray looks back along the shot's line of flight: it meets the mesh
  // once the shot has reached or passed the surface.
  return mesh->rayCollision(&shot[i].pos.x, shot[i].m.v[2], true, 0.0f, 3.4e38f);
}

bool ray_collision_check(short u1, short u2)
{
  CollisionModel3D* mesh = colmodel[unit[u2].model];
  float len;

  if (!mesh)
    return false;
  place_unit(u2, &tm0, glm0);
  mesh->setTransform(glm0);
  // A negative end runs the segment ahead of u1: the stretch the two
  // speeds close in one pass.
  len = -(unit[u2].speed_ist.z + unit[u1].speed_ist.z) * fmult;
  return mesh->rayCollision(&unit[u1].pos.x, unit[u1].m.v[2], true, 0.0f, len);
}

bool accurate_collision_check(short u0, short u1)
{
  CollisionModel3D* mesh0 = colmodel[unit[u0].model];
  CollisionModel3D* mesh1 = colmodel[unit[u1].model];

  if (!mesh0 || !mesh1)
    return false;
  place_unit(u0, &tm0, glm0);
  place_unit(u1, &tm1, glm1);
  // When both units share one mesh, the mesh's own placement must end up
  // as u0's, and u1's goes with the query: without it the mesh would be
  // tested against itself at u0's place and always meet.
  mesh1->setTransform(glm1);
  mesh0->setTransform(glm0);
  return mesh0->collision(mesh1, -1, 0, glm1);
}

// Shot s against unit u, which it is already close to. True on a hit.
static bool shot_hits_unit(short s, short u)
{
  struct shot* sh = &shot[s];
  struct unit* n = &unit[u];
  MATRIX_f m;
  float speed;
  short mod, party;

  switch (n->type) {
  case UNIT_OBJECT:
    if (!shot_collision_check(u, s))
      return false;
    // The shot stops at the point where it met the surface.
    colmodel[n->model]->getCollisionPoint(&sh->pos.x, false);
    m = n->m;
    speed = n->speed_ist.z;
    play_3D_sound(&sh->pos, sound[SOUND_SHOT_HIT]);
    damage_unit(u, 0);
    break;

  case UNIT_MISSILE:
    if (!shot_collision_check(u, s))
      return false;
    m = n->m;
    speed = n->speed_ist.z;
    play_3D_sound(&n->pos, sound[SOUND_MISSILE_HIT]);
    explode_with(&n->pos, u, n->property, false);
    kill_unit(u);
    break;

  case UNIT_FIGHTER:
    // The shot stops where its path entered the sphere.
    if (!path_enters_sphere(&sh->pos, &sh->moved, u, &sh->pos))
      return false;
    // Taken before the hit: a destroyed fighter's slot may at once
    // hold its replacement, and the shot's burst belongs to the one hit.
    m = n->m;
    speed = n->speed_ist.z;
    mod = n->model;
    party = n->party;
    if (n->status == AI_PLAYER)
      play_sound(sound[SOUND_SHIELD_HIT], 32, 128, 1000, 0);
    else
      play_3D_sound(&sh->pos, sound[SOUND_SHOT_HIT]);
    damage_unit(u, 15);
    if (check_unit_death(u))
      count_kill(sh->property, mod, party);
    break;

  default:
    return false;
  }

  start_explode(&sh->pos, &m, &speed, (char)sh->property, false, NULL);
  sh->active = false;
  return true;
}

static void shot_pass(void)
{
  int k, p;

  for (k = 0; k < AL.shot.anz; k++) {
    short s = AL.shot.i[k];
    if (!shot[s].active)
      continue;
    for (p = 0; p < AL.u.anz; p++) {
      short u = AL.u.i[p];
      float reach;
      if (!unit[u].active || shot[s].property == u)
        continue;
      reach = unit[u].type == UNIT_FIGHTER ? path_reach(&shot[s].moved, u) : radius(u);
      if (!check_col(&shot[s].pos, &unit[u].pos, reach))
        continue;
      if (shot_hits_unit(s, u))
        break;
    }
  }
}

// The meetings of two units close to each other, one handler per kind.
// Each takes its units in the roles its name gives, whichever came first
// in the active list, and returns true on a hit, which ends the scan of
// the first unit.

// Two missiles meet head on: both explode, each burst drifting with the
// other missile.
static bool missiles_meet(short a, short b)
{
  if (!ray_collision_check(a, b))
    return false;
  play_3D_sound(&unit[b].pos, sound[SOUND_MISSILE_HIT]);
  explode_with(&unit[a].pos, b, unit[a].property, false);
  explode_with(&unit[b].pos, a, unit[b].property, false);
  kill_unit(a);
  kill_unit(b);
  return true;
}

// Missile m whose path came inside fighter f's sphere strikes it there,
// unless f launched it.
static bool missile_meets_fighter(short m, short f)
{
  // Taken before the hit, as for a shot.
  short launcher = unit[m].property, mod = unit[f].model, party = unit[f].party;

  if (launcher == f || !path_enters_sphere(&unit[m].pos, &unit[m].moved, f, &unit[m].pos))
    return false;
  play_3D_sound(&unit[m].pos, sound[SOUND_MISSILE_HIT]);
  explode_with(&unit[m].pos, f, unit[m].property, false);
  kill_unit(m);
  damage_unit(f, 40);
  if (check_unit_death(f))
    count_kill(launcher, mod, party);
  return true;
}

// Missile m strikes object o's surface and stops there. The burst is
// recorded as directional when the missile came first in the list.
static bool missile_meets_object(short m, short o, bool missile_first)
{
  if (!ray_collision_check(m, o))
    return false;
  colmodel[unit[o].model]->getCollisionPoint(&unit[m].pos.x, false);
  damage_unit(o, 0);
  play_3D_sound(&unit[m].pos, sound[SOUND_MISSILE_HIT]);
  explode_with(&unit[m].pos, o, unit[m].property, missile_first);
  kill_unit(m);
  return true;
}

// Fighters pass through each other; touching only ends the scan.
static bool fighters_meet(short a, short b)
{
  return distance(&unit[a].pos, &unit[b].pos) < radius(a) + radius(b);
}

// Objects pass through each other; touching only ends the scan. The
// second one's mesh asks.
static bool objects_meet(short a, short b)
{
  return accurate_collision_check(b, a);
}

// A key for one (first, second) pair of unit types.
static constexpr unsigned long long meeting(int first, int second)
{
  return (unsigned long long)(unsigned)first << 32 | (unsigned)second;
}

// Units a and b, in active-list order, are close: the row of their two
// types says what they do to each other.
static bool pair_hit(short a, short b)
{
  switch (meeting(unit[a].type, unit[b].type)) {
  case meeting(UNIT_MISSILE, UNIT_MISSILE):
    return missiles_meet(a, b);
  case meeting(UNIT_MISSILE, UNIT_FIGHTER):
    return missile_meets_fighter(a, b);
  case meeting(UNIT_MISSILE, UNIT_OBJECT):
    return missile_meets_object(a, b, true);
  case meeting(UNIT_FIGHTER, UNIT_MISSILE):
    return missile_meets_fighter(b, a);
  case meeting(UNIT_FIGHTER, UNIT_FIGHTER):
    return fighters_meet(a, b);
  case meeting(UNIT_FIGHTER, UNIT_OBJECT):
    return false;  // fighters fly through objects
  case meeting(UNIT_OBJECT, UNIT_MISSILE):
    return missile_meets_object(b, a, false);
  case meeting(UNIT_OBJECT, UNIT_FIGHTER):
    return false;
  case meeting(UNIT_OBJECT, UNIT_OBJECT):
    return objects_meet(a, b);
  }
  return false;
}

// How far apart on one axis units a and b may stand for their test: both
// full sizes, and for a missile and a fighter also the stretch the missile's
// path since the last check may have covered.
static float pair_reach(short a, short b)
{
  float reach = model[unit[a].model].size + model[unit[b].model].size;

  if (unit[a].type == UNIT_MISSILE && unit[b].type == UNIT_FIGHTER)
    reach = fmaxf(reach, path_reach(&unit[a].moved, b));
  else if (unit[a].type == UNIT_FIGHTER && unit[b].type == UNIT_MISSILE)
    reach = fmaxf(reach, path_reach(&unit[b].moved, a));
  return reach;
}

static void pair_pass(void)
{
  int i, j;

  for (i = 0; i < AL.u.anz; i++) {
    short a = AL.u.i[i];
    for (j = i + 1; j < AL.u.anz; j++) {
      short b = AL.u.i[j];
      // a may have died as the partner of an earlier pair.
      if (!unit[a].active)
        break;
      if (!unit[b].active)
        continue;
      if (!check_col(&unit[a].pos, &unit[b].pos, pair_reach(a, b)))
        continue;
      if (pair_hit(a, b))
        break;
    }
  }
}

// Every path up to here has been looked at: the next check takes the
// paths from here on.
static void paths_checked(void)
{
  int i;

  for (i = 0; i < MAX_UNITS; i++)
    unit[i].moved = null;
  for (i = 0; i < MAX_SHOTS; i++)
    shot[i].moved = null;
}

void collision_check(void)
{
  shot_pass();
  pair_pass();
  paths_checked();
}
