// The world: every record, enumeration and global table of the game.
// All state lives in fixed-size tables of plain records; a slot is in use
// while its `active` flag is set.
#ifndef VARIABLEN_H
#define VARIABLEN_H

#include <stdint.h>
#include <allegro.h>
#include "input3DO.h"
#include "inputINI.h"

class CollisionModel3D;

enum UNIT_TYPE { UNIT_FIGHTER = 0, UNIT_MISSILE = 1, UNIT_OBJECT = 2 };
enum UNIT_AI_STATUS { AI_PLAYER = 0, AI_ATTACKING = 1, AI_SELFROTATE = 3, AI_DUMBFIRE = 4 };
enum SHOT_TYPE { LASER = 15, PLASMA = 25 };
enum AXIS { X_AXIS = 0, Y_AXIS = 1, Z_AXIS = 2 };
enum JOY_CALC_STAT { JOY_1 = 0, JOY_2 = 1, JOY_3 = 2, JOY_4 = 3, JOY_5 = 4 };

// One engine outline: the engine part left behind in space for 300 ms.
struct EL {
  VECTOR pos;
  MATRIX_f m;
  short u;  // not used
  int t;
  float speed;  // not used
  bool active;
};

// One ship, missile, station or asteroid.
struct unit {
  bool active;
  bool vulnerable;
  bool big;
  bool seeker;  // not used
  char property;
  char gun;
  char status;
  short model;
  short party;
  int type;
  int t;
  int shotdelay;
  int justhit;
  int target;
  float hull;
  float shield;
  VECTOR pos;
  VECTOR speed_soll;
  VECTOR speed_ist;
  VECTOR wink_soll;
  VECTOR wink_ist;
  VECTOR lemit;  // not used
  VECTOR remit;  // not used
  VECTOR heading;
  MATRIX_f* om;
  MATRIX_f selfrotate;
  MATRIX_f m;
  int enginetimer;
  EL engine[10];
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
struct list {
  struct { short i[32]; short anz; } u;
  struct { short i[128]; short anz; } shot;
  struct { short i[16]; short anz; } explosion;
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
extern MODEL model[MAX_MODELS];
extern CollisionModel3D* colmodel[MAX_MODELS];
extern INIT init;
extern struct movements movements[MAX_MOVEMENTS];
extern int movements_anz;
extern struct stick stick;
extern VECTOR vorhalt;
extern VECTOR null;
extern VECTOR partikel[2][64];
extern VECTOR stars[2000];
extern SAMPLE* sound[8];
extern BITMAP* bmp;
extern BITMAP* rauschen;
extern BITMAP* logo[4];

// The millisecond clock.  The timer counts it on in unsigned arithmetic, so
// after 2^31 ms it wraps to negative values instead of overflowing.
extern volatile int chrono;
// chrono at the start of the previous pass, kept as a whole 32-bit count:
// a float would lose single milliseconds after about 4.7 hours.
extern uint32_t fcount;
extern float fmult;
extern int frame_count;
extern int frame_count_time;
extern float fps_rate;

// Milliseconds from the clock value `since` to now.  The difference is taken
// in unsigned arithmetic, so it stays right (and defined) across the wrap.
static inline int chrono_since(int since)
{
  return (int)((uint32_t)chrono - (uint32_t)since);
}

extern int mrauschen;
extern int q;
extern int input_delay;
extern int button_delay;
extern bool button_pressed;
extern USERDATA dat;

#endif
