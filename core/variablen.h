// The world: every record, enumeration and global table of the game.
// All state lives in fixed-size tables of plain records; a slot is in use
// while its `active` flag is set.
#ifndef VARIABLEN_H
#define VARIABLEN_H

#include <stdint.h>
#include <allegro.h>
#include "datafiles.h"
#include "input3DO.h"
#include "inputINI.h"

class CollisionModel3D;

enum UNIT_TYPE { UNIT_FIGHTER = 0, UNIT_MISSILE = 1, UNIT_OBJECT = 2 };
enum UNIT_AI_STATUS { AI_PLAYER = 0, AI_ATTACKING = 1, AI_SELFROTATE = 3, AI_DUMBFIRE = 4 };
enum SHOT_TYPE { LASER = 15, PLASMA = 25 };
enum AXIS { X_AXIS = 0, Y_AXIS = 1, Z_AXIS = 2 };
enum JOY_CALC_STAT { JOY_1 = 0, JOY_2 = 1, JOY_3 = 2, JOY_4 = 3, JOY_5 = 4 };

// unit.party: the side a unit is on. It picks the emblem on the monitor
// and which units "nearest enemy" considers.
enum PARTY { PARTY_PLAYER = 0, PARTY_ENEMY = 1, PARTY_NEUTRAL = 2 };

// One engine outline: the engine part left behind in space for 300 ms;
// a unit keeps up to ENGINE_OUTLINES of them.
#define ENGINE_OUTLINES 10
struct EL {
  VECTOR pos;
  MATRIX_f m;
  short u;  // not used
  int t;
  float speed;  // not used
  bool active;
};

/*
===============================================================================

UNITS

The unit table holds every ship, missile, station and asteroid. The world
is one fixed scenario, placed at start-up in slots 0 to 14:

  SLOT_PLAYER (0)    the player's ship. Always active, never vulnerable,
                     never removed, so it is also position 0 of the active
                     list: walks that skip the player start at position 1.
  1, 13              enemy fighters (MODEL_ENEMY_FIGHTER)
  SLOT_STATION (2)   the station (MODEL_STATION); flying into its centre
                     ends the game.
  3 to 11            asteroids
  12                 a friendly fighter that attacks unit 1
  14                 a friendly ship of the player's type flying straight on
  SLOT_FREE_START (15) and up start free. Missiles and the enemies that
                     replace destroyed fighters take the lowest free slot.

Every unit's `model` is one of the MODEL_... indices (datafiles.h), set
only by the game itself (scenario, spawn, missile launch): it is always a
valid index into `model`, so nobody checks its range. The model it names
may still have no parts (an empty table entry); code that walks the parts
checks the part count.

===============================================================================
*/

enum UNIT_SLOT { SLOT_PLAYER = 0, SLOT_STATION = 2, SLOT_FREE_START = 15 };

// unit.target of the player's ship when nothing is selected.
#define NO_TARGET 0

// One ship, missile, station or asteroid.
struct unit {
  bool active;
  bool vulnerable;  // dies when the hull is used up; never the player, station or asteroids
  bool big;         // the station: does not flash when hit
  bool seeker;      // not used
  char property;    // missile: the unit that launched it, which it never hits; else 0
  char gun;         // 0 left emitter fires next, 1 right, 2 both together (player only)
  char status;      // UNIT_AI_STATUS, fixed when the unit is created
  short model;      // MODEL_..., always valid (see above)
  short party;      // PARTY_...
  int type;         // UNIT_TYPE
  int t;            // missile: launch time (it lives 5500 ms)
  // The player: the time from which the next laser shot may be fired.
  // AI units: the time of their last shot.
  int shotdelay;
  int justhit;  // time of the last hit, 0 when none: drawn in the hit colours
  // The unit this one steers at, fixed when an AI unit is created.
  // For the player's ship 0 (NO_TARGET) means none selected; for every
  // other unit 0 means the player (SLOT_PLAYER).
  int target;
  float hull;    // the unit dies at 0 or less when vulnerable
  float shield;  // takes damage before the hull
  VECTOR pos;
  VECTOR speed_soll;    // commanded speed; only z, forward, is used
  VECTOR speed_ist;     // actual speed, ramps towards speed_soll
  VECTOR wink_soll;     // commanded turn rates about the own x, y, z axes
  VECTOR wink_ist;      // actual turn rates
  VECTOR lemit;         // not used
  VECTOR remit;         // not used
  VECTOR heading;       // direction to the camera in the player's frame; z > 0 in front
  MATRIX_f* om;         // one frame per part of the model, owned by the slot
  MATRIX_f selfrotate;  // AI_SELFROTATE: the turn applied once per pass
  MATRIX_f m;           // attitude: rows are the own axes; the nose is local -z
  int enginetimer;      // start of the last engine outline
  EL engine[ENGINE_OUTLINES];
  // How far the unit has flown since the last collision check, which looks
  // at the whole path and then sets it back to zero; killing clears it, so
  // a new unit in the slot starts from where it is.
  VECTOR moved;
};

// One laser or plasma bolt.
struct shot {
  VECTOR pos;
  MATRIX_f m;
  int t;
  bool active;
  float speed;
  short property;
  char type;
  VECTOR heading;
  VECTOR moved;  // flown since the last collision check, as unit.moved
};

// One burst of particles.
struct explosion {
  bool active;
  bool dir;
  char property;
  short anz;
  int t;
  float partikel[64];
  float mult;
  float speed;
  VECTOR pos;
  MATRIX_f m;
};

// The player's eye point.
struct camera {
  VECTOR stereo;
  VECTOR pos;
  MATRIX_f m;
  MATRIX_f md;  // not used
};

// Index lists over the three tables (active list, visibility list).
// Position 0 of the active list's units is always the player.
struct list {
  struct {
    short i[32];
    short anz;
  } u;
  struct {
    short i[128];
    short anz;
  } shot;
  struct {
    short i[16];
    short anz;
  } explosion;
};

// A recorded request to move a part of a unit along one axis (gun recoil).
struct movements {
  short u;
  char o;
  char axis;
  float trans;
  float speed;
  int t;
};

// The joystick as the game sees it.
struct stick {
  bool present;
  float axis[3];
  bool b[4];
  char state;
  signed char cx, cy, cz;
  int wheel;  // notches the mouse wheel turned since the last reading, away from the player positive
};

// The aim: where the player wants the nose to point.  While `on` (the aim
// stick is the stick), the mouse and the arrow keys move `dir` and the
// ship's own controller turns the nose onto it.
struct aim {
  bool on;
  bool held;   // the hidden pointer is held in the window, its moves counted
  VECTOR dir;  // unit direction in the world
  float roll;  // roll still to turn, binary degrees (button 4 with left/right)
};

typedef struct JOYSTICK {
  float Xval, Yval;
  bool Buttons[3];
} JOYSTICK;

typedef struct USERDATA {
  int Num;
  JOYSTICK Joy;
  int Key;
  VECTOR shippos;
  MATRIX_f camm;
} USERDATA;

/*
===============================================================================

THE TABLES

Every table is a fixed global array that lives as long as the game. A slot
is in use while its `active` flag is set; a new unit, shot, explosion or
engine outline takes the lowest free slot, and when the table is full it is
silently not created. The models, sounds and pictures are indexed by the
names of datafiles.h (MODEL_..., SOUND_..., PICTURE_...), which also names
their files; the emblems by PARTY_....

===============================================================================
*/

#define MAX_UNITS 32
#define MAX_SHOTS 128
#define MAX_EXPLOSIONS 16
#define MAX_MODELS 32
#define MAX_MOVEMENTS 32

extern struct unit unit[MAX_UNITS];
extern struct shot shot[MAX_SHOTS];
extern struct explosion explosion[MAX_EXPLOSIONS];
extern struct list AL, RL;
extern struct camera camera;
extern MODEL model[MAX_MODELS];  // by MODEL_...; entries from MODEL_COUNT on stay empty
// The collision meshes, filed under the index of the model they stand for
// (colmodel[MODEL_STATION] is built from MODEL_STATION_COL); NULL for the
// models that never collide.
extern CollisionModel3D* colmodel[MAX_MODELS];
extern INIT init;
extern struct movements movements[MAX_MOVEMENTS];
extern int movements_anz;
extern struct stick stick;
extern struct aim aim;
extern VECTOR vorhalt;  // the lead point: where to aim at the player's target
extern VECTOR null;     // the constant zero vector
extern VECTOR partikel[2][64];
extern VECTOR stars[2000];
extern SAMPLE* sound[SOUND_COUNT];  // by SOUND_...: sound[SOUND_MISSILE_LAUNCH] is the launch
extern BITMAP* bmp;                 // the cockpit panel
extern BITMAP* rauschen;            // the monitor's noise
extern BITMAP* logo[4];             // the parties' emblems, by PARTY_...; entry 3 stays empty

// The millisecond clock.  The timer counts it on in unsigned arithmetic, so
// after 2^31 ms it wraps to negative values instead of overflowing.  Two
// readings are only ever compared through chrono_diff below.
extern volatile int chrono;
// chrono at the start of the previous pass, kept as a whole 32-bit count:
// a float would lose single milliseconds after about 4.7 hours.
// fmult = (now - fcount) / 1000 is the length of that pass in seconds.
extern uint32_t fcount;
extern float fmult;  // every per-second rate is multiplied by it
extern int frame_count;
extern int frame_count_time;
extern float fps_rate;

// How far ahead of the clock a time still to come may lie: no lockout,
// noise or delay is ever set further ahead.
#define CHRONO_AHEAD_MAX 10000

// Milliseconds from the clock reading `earlier` to `later`.  The difference
// is taken in unsigned arithmetic, so it stays right (and defined) across
// the wrap.  A reading up to CHRONO_AHEAD_MAX after `later` is still to come
// (a negative answer); any other lies in the past, and one more than 2^31 ms
// old answers INT_MAX, so a reading left alone for weeks never passes for
// one in the future.
static inline int chrono_diff(int later, int earlier)
{
  uint32_t d = (uint32_t)later - (uint32_t)earlier;
  if (d <= (uint32_t)INT32_MAX)
    return (int)d;
  if (0u - d <= (uint32_t)CHRONO_AHEAD_MAX)
    return -(int)(0u - d);
  return INT32_MAX;
}

// Milliseconds from the clock reading `since` to now; "L ms have passed
// since t" is chrono_since(t) > L, never an ordered comparison of readings.
static inline int chrono_since(int since)
{
  return chrono_diff(chrono, since);
}

// The clock reading `ms` milliseconds after `t`, wrapping as the clock does.
static inline int chrono_plus(int t, int ms)
{
  return (int)((uint32_t)t + (uint32_t)ms);
}

// Times are chrono values.
extern int mrauschen;        // the target monitor shows noise until this time
extern int q;                // the player's missile launches, counted for the HUD
extern int input_delay;      // a command key acts only once chrono has passed this
extern int button_delay;     // when joystick button 4 went down: a release within 300 ms picks a target
extern bool button_pressed;  // joystick button 4 is held: the monitor shows the front view
extern USERDATA dat;         // only dat.Key is used: the key read in this pass, 0 when none

#endif
