// Reader of the binary 3DO model files: a tree of parts with vertices,
// polygons, edge lists, normals and the parts the game looks up by name.
//
// lese_3do returns 0 when the model was loaded.  It returns -1 when the
// file cannot be opened (" Konnte Quelldatei nicht finden " on stderr),
// when it is no regular file of at most 64 MiB (a FIFO, a device, a
// directory: never opened in a way that could block), or when the file is
// broken beyond repair (an array or a polygon that does
// not fit in the file, a negative or oversized count, polygons without
// vertices, a polygon of more than 127 corners, an unreadable root header,
// parts whose overlapping arrays add up to more than 64 MiB, or more than
// 4096 corners to draw over all polygons, a polygon without corners
// counting one: the game's largest model has 1692).
// The reason is printed on stdout, after the file's name, as are the
// repairs below.  After a failure the MODEL is an empty
// model that drawing tolerates: obj_anz 0, o3d NULL, size and box 0, all
// eight named parts 0; everything the failed load allocated is freed.
//
// Smaller faults are repaired and the load goes on, with a message on
// stdout: child/sibling offsets outside the file, pointing back at a part
// already read (a loop), or more than 127 parts (that branch is not
// read); corner indices outside the part's vertices (replaced by 0);
// colours outside the palette (clamped into 0..15, reported once per
// model); names without a terminating zero (at most 31 characters); more
// than 32767 distinct edges in a part (the rest is not listed).
//
// Every polygon's index array has room for at least four indices (the
// ones past ind_anz are 0), so code that reads a fixed three or four
// corners stays inside the array.
#ifndef INPUT3DO_H
#define INPUT3DO_H

#include <stdio.h>
#include <stdint.h>

typedef struct VECTOR {
  float x, y, z;
} VECTOR;

// File records, little-endian on disk.
typedef struct TAGOBJECT {
  int32_t VersionSignature;
  int32_t NumberOfVertexes;
  int32_t NumberOfPrimitives;
  int32_t OffsetToselectionPrimitive;
  int32_t XFromParent, YFromParent, ZFromParent;  // 16.16 fixed point
  int32_t OffsetToObjectName;
  int32_t Always_0;
  int32_t OffsetToVertexArray;
  int32_t OffsetToPrimitiveArray;
  int32_t OffsetToSiblingObject;
  int32_t OffsetToChildObject;
} TAGOBJECT;

typedef struct TAGPRIMITIVE {
  int32_t ColorIndex;
  int32_t NumberOfVertexi;
  int32_t Always_0;
  int32_t OffsetToVertexIndexArray;
  int32_t OffsetToTextureName;
  int32_t Unknown_1, Unknown_2, Unknown_3;
} TAGPRIMITIVE;

typedef struct TAGVERTEX {
  int32_t x, y, z;  // 16.16 fixed point
} TAGVERTEX;

typedef struct POLY {
  signed char color;    // palette index 0..15
  signed char ind_anz;  // number of corners
  short* i;             // corner indices into the part's vertices
} POLY;

typedef struct O3D {
  char name[32];
  short vert_anz;
  short poly_anz;
  short line_anz;
  short sibl_o;
  short child_o;
  VECTOR pos;
  VECTOR* n;
  VECTOR* vert;
  POLY* poly;
  short* line;
} O3D;

typedef struct MODEL {
  signed char obj_anz;
  O3D* o3d;
  float size;
  VECTOR min;
  VECTOR max;
  signed char camera;
  signed char lemit;
  signed char remit;
  signed char engine;
  signed char mounting01;
  signed char mounting02;
  signed char lgun;
  signed char rgun;
  signed char colmodel;
} MODEL;

// Loads one model file; 0 on success, -1 on failure (see above).
int lese_3do(MODEL* model, const char* datei);
void count_object(int offset, FILE* in);
void read_object(int offset, FILE* in, short o);
void find_lines(void);
bool line_ok(int l, short i0, short i1, short* line);
void calc_normals(void);
int checkoffset(int offset);
// The prefix match of the keywords; defined with the data-file helpers
// (datafile.h), as the init.ini reader uses it too.
int checkstr(const char* arg, const char* wort);
void zeige_daten(void);

// Frees every array of a loaded model and leaves it empty.  The game keeps
// its models for the whole run; tests and the fuzzer use this.
void free_3do(MODEL* model);

#endif
