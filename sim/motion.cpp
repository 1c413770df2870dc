// Kinematics shared by everything that moves: the speed and turn-rate ramp,
// flight along the nose, turning, spinning, headings, the frames of a
// unit's parts, and the part movements that make the guns recoil.
//
// Frame conventions: unit.m is world-to-local (its rows are the unit's own
// axes in world coordinates, translation zero); the nose points along local
// -z.  matrix_mul_f(a, b, out) gives b.a (a is applied first).
#include "motion.h"

#include "maths.h"
#include "variablen.h"

// Ramp rate of the speed, per second (the turn ramp is in motion.h).
#define SPEED_RAMP 30.0f
// Speed lost per second for each binary degree per second of pitch or yaw.
#define TURN_DRAG 0.015f

void translate_unit(short u)
{
  struct unit* n = &unit[u];
  VECTOR from;
  float d;

  if (n->speed_soll.z != n->speed_ist.z)
    accelerate(n->speed_soll.z, &n->speed_ist.z, SPEED_RAMP);
  d = n->speed_ist.z * fmult;
  from = n->pos;
  along_nose(&n->m, &n->pos, d, &n->pos);
  // The collision check tests the whole way, not only where it ends.
  n->moved.x += n->pos.x - from.x;
  n->moved.y += n->pos.y - from.y;
  n->moved.z += n->pos.z - from.z;
}

void turn_unit(short u, bool player)
{
  struct unit* n = &unit[u];
  MATRIX_f r;
  float l;

  accelerate(n->wink_soll.x, &n->wink_ist.x, TURN_RAMP);
  accelerate(n->wink_soll.y, &n->wink_ist.y, TURN_RAMP);
  accelerate(n->wink_soll.z, &n->wink_ist.z, TURN_RAMP);

  // Pitching and yawing bleed speed; rolling is free.
  l = vector_length_f(n->wink_ist.x, n->wink_ist.y, 0.0f);
  n->speed_ist.z = n->speed_ist.z - l * n->speed_ist.z * TURN_DRAG * fmult;

  get_rotation_matrix_f(&r, n->wink_ist.x * fmult, n->wink_ist.y * fmult, n->wink_ist.z * fmult);

  if (player) {
    // The player's attitude is kept as the camera's local-to-world
    // rotation; the ship's own matrix is its transpose.
    matrix_mul_f(&r, &camera.m, &camera.m);
    invert_matrix(&camera.m, &n->m);
  } else {
    matrix_mul_f(&n->m, &r, &n->m);
  }
}

void spin_unit(short u)
{
  // Once per pass, on purpose not scaled by the frame time.
  matrix_mul_f(&unit[u].selfrotate, &unit[u].m, &unit[u].m);
}

void get_headings(void)
{
  int k;

  for (k = 1; k < AL.u.anz; k++) {
    short u = AL.u.i[k];
    get_heading(&unit[SLOT_PLAYER].m, &camera.pos, &unit[u].pos, &unit[u].heading);
  }
  for (k = 0; k < AL.shot.anz; k++) {
    short s = AL.shot.i[k];
    get_heading(&unit[SLOT_PLAYER].m, &camera.pos, &shot[s].pos, &shot[s].heading);
  }
}

// Number of parts whose frames unit u can hold: its model's part count,
// 0 when the unit has no frames or its model no parts.
static int part_count(short u)
{
  if (u < 0 || u >= MAX_UNITS || unit[u].om == NULL)
    return 0;
  if (model[unit[u].model].o3d == NULL)
    return 0;
  return model[unit[u].model].obj_anz;
}

// Sets the frames of part o, its subtree and its later siblings.  Siblings
// are walked in a loop; children recurse.  A part is set at most once per
// walk, so a model whose links form a loop cannot run away: the loop is cut
// where it comes back.
static void calc_part(short u, short o, VECTOR* pos, int count, bool* seen)
{
  while (o >= 0 && o < count && !seen[o]) {
    O3D* obj = &model[unit[u].model].o3d[o];
    VECTOR p;

    seen[o] = true;
    p.x = obj->pos.x + pos->x;
    p.y = obj->pos.y + pos->y;
    p.z = obj->pos.z + pos->z;
    get_translation_matrix_f(&unit[u].om[o], p.x, p.y, p.z);

    if (obj->child_o > 0 && obj->child_o < count)
      calc_part(u, obj->child_o, &p, count, seen);

    // 0 means no sibling; anything out of range ends the chain too.
    if (obj->sibl_o <= 0 || obj->sibl_o >= count)
      break;
    o = obj->sibl_o;
  }
}

void calc_objects(short u, short o, VECTOR* pos)
{
  // obj_anz is a signed char: never more than 127 parts.
  bool seen[128] = {false};

  calc_part(u, o, pos, part_count(u), seen);
}

void get_object_matrix(short u, short o, MATRIX_f* m)
{
  *m = identity_matrix_f;
  invert_matrix(&unit[u].m, m);
  // A part the unit does not have stands for the unit's own frame.
  if (o >= 0 && o < part_count(u))
    matrix_mul_f(&unit[u].om[o], m, m);
  m->t[0] += unit[u].pos.x;
  m->t[1] += unit[u].pos.y;
  m->t[2] += unit[u].pos.z;
}

// Drops entry i and closes the gap, keeping the order of the rest.
static void remove_movement(int i)
{
  int k;

  for (k = i; k < movements_anz - 1; k++)
    movements[k] = movements[k + 1];
  movements_anz--;
}

void add_movement(short u, char o, char axis, float trans, float speed, int delay)
{
  int i;

  // A movement that can never arrive would hold its entry for good.
  if (!(speed > 0.0f))
    return;

  for (i = 0; i < movements_anz; i++)
    if (movements[i].u == u && movements[i].o == o && movements[i].axis == axis)
      break;
  if (i == movements_anz) {
    // Full: the oldest request gives way to the new one; the part it was
    // moving simply stays where it is.
    if (movements_anz >= MAX_MOVEMENTS)
      remove_movement(0);
    i = movements_anz++;
  }
  movements[i].u = u;
  movements[i].o = o;
  movements[i].axis = axis;
  movements[i].trans = trans;
  movements[i].speed = speed;
  // In unsigned arithmetic, like the clock itself: no overflow at its wrap.
  movements[i].t = chrono_plus(chrono, delay);
}

void proceed_movements(void)
{
  int i = 0;

  while (i < movements_anz) {
    struct movements* mv = &movements[i];
    float* value;

    // The unit may have died (its frames are gone) or changed its model.
    if (mv->u < 0 || mv->u >= MAX_UNITS || !unit[mv->u].active || mv->o < 0 || mv->o >= part_count(mv->u) ||
        mv->axis < 0 || mv->axis > 2) {
      remove_movement(i);
      continue;
    }
    if (chrono_since(mv->t) < 0) {
      i++;
      continue;
    }
    value = &unit[mv->u].om[(int)mv->o].t[(int)mv->axis];
    accelerate(mv->trans, value, mv->speed);
    if (*value == mv->trans) {
      remove_movement(i);
      continue;
    }
    i++;
  }
}

void drop_movements(short u)
{
  int i = 0;

  while (i < movements_anz) {
    if (movements[i].u == u)
      remove_movement(i);
    else
      i++;
  }
}
