// Storage of the world tables; everything starts zero.
#include "variablen.h"

// Holds the single definition of each global that variablen.h declares extern; static storage
// clears every active flag, so all slots begin free.
struct unit unit[MAX_UNITS];
struct shot shot[MAX_SHOTS];
struct explosion explosion[MAX_EXPLOSIONS];
struct list AL, RL;
struct camera camera;
MODEL model[MAX_MODELS];
CollisionModel3D* colmodel[MAX_MODELS];
INIT init;
struct movements movements[MAX_MOVEMENTS];
int movements_anz;
struct stick stick;
struct aim aim;
VECTOR vorhalt;
VECTOR null = {0.0f, 0.0f, 0.0f};
VECTOR partikel[2][64];
VECTOR stars[2000];
SAMPLE* sound[SOUND_COUNT];
BITMAP* bmp;
BITMAP* rauschen;
BITMAP* logo[4];

// Volatile because the timer's thread advances it: two reads within one pass may differ.
volatile int chrono;
uint32_t fcount;
float fmult;
int frame_count;
int frame_count_time;
// The one nonzero initial value here.
float fps_rate = 60.0f;

int mrauschen;
int q;
int input_delay;
int button_delay;
bool button_pressed;
USERDATA dat;
