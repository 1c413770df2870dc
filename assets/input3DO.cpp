// The 3DO model loader: reads one model file into a MODEL, a tree of parts
// numbered depth-first with their vertices, polygons, edges and normals.
//
// The file is read piecewise by seeking to each header and array.  Every
// read goes through read_at, which refuses anything that does not lie
// completely inside the file, so a truncated or hostile file can make the
// loader reject the model but never read, allocate or recurse without bound.
// The loader needs no graphics library; it is also built into the fuzzer.
#include "input3DO.h"

#include "datafile.h"

#include <math.h>
#include <stdarg.h>
#include <stdlib.h>
#include <string.h>

// Limits of the in-memory records: obj_anz and ind_anz are 8-bit signed,
// vert_anz, poly_anz and line_anz 16-bit signed.
enum {
  MAX_PARTS = 127,
  MAX_CORNERS = 127,
  MAX_COUNT = 32767,
  MIN_INDEX_ROOM = 4,          // the font draws four corners of every glyph polygon
  MAX_MODEL_BYTES = 64 << 20,  // the game's largest model needs well under 1 MiB
  // The corners one drawing of a model hands to OpenGL, summed over all its
  // polygons.  The game's own models have at most 1,692 (the font); a model
  // at this bound keeps a frame within a few hundred milliseconds on a
  // software renderer, where the memory budget alone would let one model
  // stop the view for minutes.
  MAX_DRAWN_CORNERS = 4096,
  HEADER_SIZE = 52,
  PRIMITIVE_SIZE = 32,
  VERTEX_SIZE = 12
};

static_assert(sizeof(TAGVERTEX) == VERTEX_SIZE, "vertex records are read as they lie in the file");

// Working state of one load; loads must not overlap.
static TAGOBJECT tagObject;
static TAGPRIMITIVE tagPrimitive;
static TAGVERTEX* tagVertex;
static O3D* o3d;
static short obj_anz;
static short objnr;
static int filesize;
static VECTOR min, max;
static short camera, lemit, remit, engine, mounting01, mounting02, lgun, rgun;

// Header offsets already taken by the current pass: a link to one of them
// would close a loop.  Both passes take them in the same order, so the
// count pass and the read pass agree on every branch.
static int claimed[MAX_PARTS];
static int claimed_anz;
static bool counting;         // our own tree messages are printed in the count pass only
static bool broken;           // the model is rejected
static bool colour_reported;  // one colour message per model is enough
// Arrays may overlap in the file, so the file size alone does not bound
// what 127 parts may ask for: the whole model gets a budget.
static long long allotted;
// Polygons may share one index list, so neither the file size nor the
// memory budget bounds what drawing the model costs: its corners do.
static long drawn_corners;
static char source[512] = "model";  // the file being read, for the messages

// A repair or refusal, on the console with the file it concerns.
static void say(const char* format, ...)
{
  va_list args;
  va_start(args, format);
  printf("\n !!! %s: ", source);
  vprintf(format, args);
  printf(" !!!");
  va_end(args);
}

static const char* const keywords[8] = {"camera",     "lemit",      "remit", "engine",
                                        "mounting01", "mounting02", "lgun",  "rgun"};
static short* const named[8] = {&camera, &lemit, &remit, &engine, &mounting01, &mounting02, &lgun, &rgun};

// 16.16 fixed point to float, scaled to world units.
static float scaled(int32_t v)
{
  return (float)((double)v / 65536.0 * 0.4);
}

static int32_t le32(const unsigned char* b)
{
  return (int32_t)((uint32_t)b[0] | (uint32_t)b[1] << 8 | (uint32_t)b[2] << 16 | (uint32_t)b[3] << 24);
}

static short le16(const unsigned char* b)
{
  return (short)(int16_t)(uint16_t)((unsigned)b[0] | (unsigned)b[1] << 8);
}

static bool in_file(long long offset, long long size)
{
  if (size == 0)
    return true;
  return offset >= 0 && size > 0 && offset + size <= filesize;
}

// Reads size bytes at offset; false if any of them lies outside the file.
static bool read_at(FILE* in, long long offset, void* buf, long long size)
{
  if (!in_file(offset, size))
    return false;
  if (size == 0)
    return true;
  if (fseek(in, (long)offset, SEEK_SET) != 0)
    return false;
  return fread(buf, 1, (size_t)size, in) == (size_t)size;
}

static bool read_header(FILE* in, int offset)
{
  unsigned char b[HEADER_SIZE];
  if (!read_at(in, offset, b, HEADER_SIZE))
    return false;
  tagObject.VersionSignature = le32(b + 0);
  tagObject.NumberOfVertexes = le32(b + 4);
  tagObject.NumberOfPrimitives = le32(b + 8);
  tagObject.OffsetToselectionPrimitive = le32(b + 12);
  tagObject.XFromParent = le32(b + 16);
  tagObject.YFromParent = le32(b + 20);
  tagObject.ZFromParent = le32(b + 24);
  tagObject.OffsetToObjectName = le32(b + 28);
  tagObject.Always_0 = le32(b + 32);
  tagObject.OffsetToVertexArray = le32(b + 36);
  tagObject.OffsetToPrimitiveArray = le32(b + 40);
  tagObject.OffsetToSiblingObject = le32(b + 44);
  tagObject.OffsetToChildObject = le32(b + 48);
  return true;
}

static bool read_primitive(FILE* in, long long offset)
{
  unsigned char b[PRIMITIVE_SIZE];
  if (!read_at(in, offset, b, PRIMITIVE_SIZE))
    return false;
  tagPrimitive.ColorIndex = le32(b + 0);
  tagPrimitive.NumberOfVertexi = le32(b + 4);
  tagPrimitive.Always_0 = le32(b + 8);
  tagPrimitive.OffsetToVertexIndexArray = le32(b + 12);
  tagPrimitive.OffsetToTextureName = le32(b + 16);
  tagPrimitive.Unknown_1 = le32(b + 20);
  tagPrimitive.Unknown_2 = le32(b + 24);
  tagPrimitive.Unknown_3 = le32(b + 28);
  return true;
}

static void reject(void)
{
  broken = true;
}

static bool allot(long long bytes, short o)
{
  allotted += bytes;
  if (allotted <= MAX_MODEL_BYTES)
    return true;
  say("MODEL TOO LARGE at object %d (more than %d MiB)", o, MAX_MODEL_BYTES >> 20);
  return false;
}

// A child or sibling link: the checked offset of a header that lies in the
// file and has not been read in this pass, or 0 when the branch is skipped.
static int follow(int offset)
{
  offset = checkoffset(offset);
  if (offset <= 0)
    return 0;
  if ((long long)offset + HEADER_SIZE > filesize) {
    say("OFFSET READ ERROR ");
    return 0;
  }
  for (int k = 0; k < claimed_anz; k++) {
    if (claimed[k] == offset) {
      if (counting)
        say("OFFSET LOOP: object at %d is already read, branch ignored", offset);
      return 0;
    }
  }
  if (claimed_anz >= MAX_PARTS) {
    if (counting)
      say("MORE THAN %d OBJECTS: branch at %d ignored", MAX_PARTS, offset);
    return 0;
  }
  claimed[claimed_anz++] = offset;
  return offset;
}

void count_object(int offset, FILE* in)
{
  if (broken)
    return;
  if (!read_header(in, offset)) {
    say("READ ERROR: object header at %d", offset);
    reject();
    return;
  }
  // tagObject is overwritten by the recursion: take both links first
  int sibl = follow(tagObject.OffsetToSiblingObject);
  int child = follow(tagObject.OffsetToChildObject);
  obj_anz++;
  if (child > 0)
    count_object(child, in);
  if (sibl > 0)
    count_object(sibl, in);
}

// At most 31 characters, stopping after a line feed or at the file's end.
static void read_name(FILE* in, O3D* p, short o)
{
  char buf[31];
  long long off = tagObject.OffsetToObjectName;
  long long len = filesize - off;
  if (len > 31)
    len = 31;
  memset(p->name, 0, sizeof(p->name));
  if (off < 0 || len <= 0 || !read_at(in, off, buf, len)) {
    say("NAME READ ERROR in object %d", o);
    return;
  }
  for (int k = 0; k < len; k++) {
    p->name[k] = buf[k];
    if (buf[k] == '\n' || buf[k] == 0)
      break;
  }
}

static void find_named_part(const O3D* p, short o)
{
  for (int k = 0; k < 8; k++) {
    if (checkstr(keywords[k], p->name)) {
      *named[k] = o;  // of several parts with one name the last read wins
      return;
    }
  }
}

static void grow_box(float* v, float* lo, float* hi)
{
  if (*v > *hi)
    *hi = *v;
  if (*v < *lo)
    *lo = *v;
}

static bool read_vertices(FILE* in, O3D* p, short o)
{
  int32_t n = tagObject.NumberOfVertexes;
  if (n < 0 || n > MAX_COUNT) {
    say("BAD NUMBER OF VERTICES %d in object %d", n, o);
    return false;
  }
  if (n == 0)
    return true;
  if (!in_file(tagObject.OffsetToVertexArray, (long long)VERTEX_SIZE * n)) {
    say("VERTEX ARRAY OUTSIDE THE FILE in object %d", o);
    return false;
  }
  if (!allot((long long)sizeof(VECTOR) * n, o))
    return false;
  tagVertex = (TAGVERTEX*)malloc(sizeof(TAGVERTEX) * n);
  p->vert = (VECTOR*)calloc(n, sizeof(VECTOR));
  bool ok = tagVertex && p->vert &&
            read_at(in, tagObject.OffsetToVertexArray, tagVertex, (long long)VERTEX_SIZE * n);
  if (ok) {
    p->vert_anz = (short)n;
    for (int v = 0; v < n; v++) {
      const unsigned char* b = (const unsigned char*)&tagVertex[v];
      VECTOR* w = &p->vert[v];
      w->x = scaled(le32(b + 0));
      w->y = scaled(le32(b + 4));
      w->z = scaled(le32(b + 8));
      grow_box(&w->x, &min.x, &max.x);
      grow_box(&w->y, &min.y, &max.y);
      grow_box(&w->z, &min.z, &max.z);
    }
  } else {
    say("READ ERROR: vertices of object %d", o);
  }
  free(tagVertex);
  tagVertex = NULL;
  return ok;
}

// Palette index 95 - low byte in 8 bits; the palettes have 16 entries.
static signed char polygon_colour(int32_t colorindex, short o)
{
  int c = 95 - (colorindex & 0xFF);
  c = ((c + 128) & 0xFF) - 128;
  if (c >= 0 && c <= 15)
    return (signed char)c;
  if (!colour_reported) {
    say("COLOUR INDEX %d in object %d is not 80..95: clamped", colorindex & 0xFF, o);
    colour_reported = true;
  }
  return (signed char)(c < 0 ? 0 : 15);
}

static bool read_polygon(FILE* in, POLY* pl, int k, short o)
{
  if (!read_primitive(in, (long long)tagObject.OffsetToPrimitiveArray + (long long)PRIMITIVE_SIZE * k)) {
    say("READ ERROR: polygon %d of object %d", k, o);
    return false;
  }
  int32_t m = tagPrimitive.NumberOfVertexi;
  if (m < 0 || m > MAX_CORNERS) {
    say("BAD NUMBER OF CORNERS %d in polygon %d of object %d", m, k, o);
    return false;
  }
  unsigned char b[2 * MAX_CORNERS];
  if (!read_at(in, tagPrimitive.OffsetToVertexIndexArray, b, 2LL * m)) {
    say("CORNER INDICES OUTSIDE THE FILE in polygon %d of object %d", k, o);
    return false;
  }
  // Drawing visits every polygon, so one without corners counts as one.
  drawn_corners += m > 0 ? m : 1;
  if (drawn_corners > MAX_DRAWN_CORNERS) {
    say("MORE THAN %d CORNERS TO DRAW at polygon %d of object %d: far beyond any model of the game",
        MAX_DRAWN_CORNERS, k, o);
    return false;
  }
  int room = m < MIN_INDEX_ROOM ? MIN_INDEX_ROOM : m;
  // the corners and, later, at most one edge (two indices) per corner
  if (!allot((long long)room * sizeof(short) + 2LL * m * sizeof(short), o))
    return false;
  pl->i = (short*)calloc(room, sizeof(short));
  if (!pl->i)
    return false;
  for (int c = 0; c < m; c++)
    pl->i[c] = le16(b + 2 * c);
  pl->ind_anz = (signed char)m;
  pl->color = polygon_colour(tagPrimitive.ColorIndex, o);
  return true;
}

static bool read_polygons(FILE* in, O3D* p, short o)
{
  int32_t n = tagObject.NumberOfPrimitives;
  if (n < 0 || n > MAX_COUNT) {
    say("BAD NUMBER OF POLYGONS %d in object %d", n, o);
    return false;
  }
  if (n == 0)
    return true;
  if (p->vert_anz == 0) {
    // a repaired corner index 0 would have no vertex to point at
    say("POLYGONS WITHOUT VERTICES in object %d", o);
    return false;
  }
  if (!in_file(tagObject.OffsetToPrimitiveArray, (long long)PRIMITIVE_SIZE * n)) {
    say("POLYGON ARRAY OUTSIDE THE FILE in object %d", o);
    return false;
  }
  if (!allot((long long)(sizeof(POLY) + sizeof(VECTOR)) * n, o))
    return false;
  p->poly = (POLY*)calloc(n, sizeof(POLY));
  if (!p->poly)
    return false;
  p->poly_anz = (short)n;  // so that a failed load frees what was read
  for (int k = 0; k < n; k++) {
    if (!read_polygon(in, &p->poly[k], k, o))
      return false;
  }
  return true;
}

void read_object(int offset, FILE* in, short o)
{
  if (broken)
    return;
  if (o < 0 || o >= obj_anz || !read_header(in, offset)) {
    say("READ ERROR: object header at %d", offset);
    reject();
    return;
  }
  O3D* p = &o3d[o];
  p->pos.x = scaled(tagObject.XFromParent);
  p->pos.y = scaled(tagObject.YFromParent);
  p->pos.z = scaled(tagObject.ZFromParent);
  p->sibl_o = p->child_o = 0;
  read_name(in, p, o);
  find_named_part(p, o);
  if (!read_vertices(in, p, o) || !read_polygons(in, p, o)) {
    reject();
    return;
  }
  int sibl = follow(tagObject.OffsetToSiblingObject);
  int child = follow(tagObject.OffsetToChildObject);
  if (child > 0) {
    p->child_o = ++objnr;
    read_object(child, in, objnr);
  }
  if (sibl > 0 && !broken) {
    p->sibl_o = ++objnr;
    read_object(sibl, in, objnr);
  }
}

bool line_ok(int l, short i0, short i1, short* line)
{
  if (i0 == i1)
    return false;
  for (int k = 0; k < l; k++) {
    short a = line[2 * k], b = line[2 * k + 1];
    if ((a == i0 && b == i1) || (a == i1 && b == i0))
      return false;
  }
  return true;
}

static bool bad_index(const O3D* p, short i)
{
  return i < 0 || i >= p->vert_anz;
}

// The edges already listed, for parts too big for line_ok's linear search
// (a hostile part of 32767 polygons would take hours): an open-addressing
// set of undirected edges that gives the same answers as line_ok.
typedef struct EDGESET {
  uint32_t* slot;
  uint32_t mask;
} EDGESET;

enum { LINEAR_EDGES = 64, NO_EDGE = 0xffffffffu };

static uint32_t edge_key(short i0, short i1)
{
  uint32_t lo = (uint16_t)(i0 < i1 ? i0 : i1), hi = (uint16_t)(i0 < i1 ? i1 : i0);
  return lo << 16 | hi;
}

static bool edgeset_init(EDGESET* set, long room)
{
  uint32_t size = 1;
  while (size < 2 * (uint32_t)room)
    size <<= 1;
  set->slot = (uint32_t*)malloc(sizeof(uint32_t) * size);
  set->mask = size - 1;
  if (!set->slot)
    return false;
  memset(set->slot, 0xff, sizeof(uint32_t) * size);
  return true;
}

// The slot holding the edge, or the free slot where it belongs.  At most
// half the slots are ever used, so the search always ends.
static uint32_t* edgeset_slot(EDGESET* set, uint32_t key)
{
  uint32_t h = (key * 2654435761u) & set->mask;
  while (set->slot[h] != NO_EDGE && set->slot[h] != key)
    h = (h + 1) & set->mask;
  return &set->slot[h];
}

static void find_part_lines(O3D* p, short o)
{
  // Every corner starts at most one edge, so this much room never overflows;
  // line_anz is 16-bit, so beyond that edges are dropped.
  long room = 0;
  for (int q = 0; q < p->poly_anz; q++)
    room += p->poly[q].ind_anz;
  if (room > MAX_COUNT)
    room = MAX_COUNT;
  p->line = room > 0 ? (short*)malloc(sizeof(short) * 2 * room) : NULL;
  EDGESET set = {NULL, 0};
  if (!p->line || (room > LINEAR_EDGES && !edgeset_init(&set, room)))
    room = 0;
  int l = 0;
  bool full_reported = false;
  for (int q = 0; q < p->poly_anz; q++) {
    POLY* pl = &p->poly[q];
    for (int k = 0; k < pl->ind_anz; k++) {
      int kn = k + 1 < pl->ind_anz ? k + 1 : 0;
      short i0 = pl->i[k];
      if (bad_index(p, i0)) {
        say("READ ERROR in object %d", o);
        pl->i[k] = 0;
        continue;
      }
      short i1 = pl->i[kn];
      if (bad_index(p, i1)) {
        say("READ ERROR in object %d", o);
        pl->i[kn] = 0;
        continue;
      }
      uint32_t* slot = NULL;
      if (set.slot) {
        if (i0 == i1)
          continue;
        slot = edgeset_slot(&set, edge_key(i0, i1));
        if (*slot != NO_EDGE)
          continue;
      } else if (!line_ok(l, i0, i1, p->line)) {
        continue;
      }
      if (l >= room) {
        if (!full_reported)
          say("TOO MANY EDGES in object %d: the rest is not drawn", o);
        full_reported = true;
        continue;
      }
      if (slot)
        *slot = edge_key(i0, i1);
      p->line[2 * l] = i0;
      p->line[2 * l + 1] = i1;
      l++;
    }
  }
  free(set.slot);
  p->line_anz = (short)l;
  if (l == 0) {
    free(p->line);
    p->line = NULL;
  } else if (l < room) {
    short* trimmed = (short*)realloc(p->line, sizeof(short) * 2 * l);
    if (trimmed)
      p->line = trimmed;
  }
}

void find_lines(void)
{
  for (short o = 0; o < obj_anz; o++)
    find_part_lines(&o3d[o], o);
}

static VECTOR polygon_normal(const O3D* p, const POLY* pl)
{
  VECTOR n = {0, 0, 0};
  if (bad_index(p, pl->i[0]) || bad_index(p, pl->i[1]) || bad_index(p, pl->i[2]))
    return n;
  const VECTOR* a = &p->vert[pl->i[0]];
  const VECTOR* b = &p->vert[pl->i[1]];
  const VECTOR* c = &p->vert[pl->i[2]];
  double ux = b->x - a->x, uy = b->y - a->y, uz = b->z - a->z;
  double vx = c->x - a->x, vy = c->y - a->y, vz = c->z - a->z;
  double x = uy * vz - uz * vy;
  double y = uz * vx - ux * vz;
  double z = ux * vy - uy * vx;
  double len = sqrt(x * x + y * y + z * z);
  // first three corners on one line: no direction, leave it zero
  if (!(len > 0.0) || !isfinite(len))
    return n;
  n.x = (float)(x / len);
  n.y = (float)(y / len);
  n.z = (float)(z / len);
  return n;
}

void calc_normals(void)
{
  for (short o = 0; o < obj_anz; o++) {
    O3D* p = &o3d[o];
    p->n = p->poly_anz > 0 ? (VECTOR*)calloc(p->poly_anz, sizeof(VECTOR)) : NULL;
    if (!p->n)
      continue;
    for (int q = 0; q < p->poly_anz; q++) {
      if (p->poly[q].ind_anz <= 2) {
        printf("!!! %s: Normalvektor nicht errechenbar (Polygon < 3 Punkte)!!!\n", source);
        continue;  // calloc left it zero
      }
      p->n[q] = polygon_normal(p, &p->poly[q]);
    }
  }
}

int checkoffset(int offset)
{
  if (offset >= 0 && offset < filesize)
    return offset;
  say("OFFSET READ ERROR ");
  return 0;
}

void zeige_daten(void)
{
  printf("\n Objekte insgesamt: %d\n", obj_anz);
  printf("\n Dateigroesse     : %d\n", filesize);
  printf(" X-Ausdehnung     : %f\n", max.x - min.x);
  printf(" Y-Ausdehnung     : %f\n", max.y - min.y);
  printf(" Z-Ausdehnung     : %f\n", max.z - min.z);
  printf("\n camera= %d\n", camera);
  printf(" lemit= %d\n", lemit);
  printf(" remit= %d\n", remit);
  for (short o = 0; o < obj_anz && o3d; o++) {
    const O3D* p = &o3d[o];
    printf(" \n Name             :        %s", p->name);
    printf(" \n Objekt-o.       :        %d", o);
    printf(" \n Punkt-Anzahl     :        %d", p->vert_anz);
    printf(" \n Linien-Anzahl    :        %d", p->line_anz);
    printf(" \n Polygon-Anzahl   :        %d", p->poly_anz);
    printf(" \n Nebenobjekt-o.  :        %d", p->sibl_o);
    printf(" \n Unterobjekt-o.  :        %d\n", p->child_o);
  }
}

static void free_parts(O3D* parts, int anz)
{
  if (!parts)
    return;
  for (int o = 0; o < anz; o++) {
    O3D* p = &parts[o];
    for (int q = 0; p->poly && q < p->poly_anz; q++)
      free(p->poly[q].i);
    free(p->poly);
    free(p->vert);
    free(p->n);
    free(p->line);
  }
  free(parts);
}

// The empty model: no parts, nothing to draw.  colmodel belongs to the
// world set-up and is left alone.
static void clear_model(MODEL* model)
{
  model->obj_anz = 0;
  model->o3d = NULL;
  model->size = 0;
  model->min.x = model->min.y = model->min.z = 0;
  model->max.x = model->max.y = model->max.z = 0;
  model->camera = model->lemit = model->remit = model->engine = 0;
  model->mounting01 = model->mounting02 = model->lgun = model->rgun = 0;
}

void free_3do(MODEL* model)
{
  if (model->o3d == o3d) {  // zeige_daten must not look at it any more
    o3d = NULL;
    obj_anz = 0;
  }
  free_parts(model->o3d, model->obj_anz);
  clear_model(model);
}

static void reset_state(void)
{
  objnr = 0;
  obj_anz = 0;
  filesize = 0;
  o3d = NULL;
  min.x = min.y = min.z = 0;
  max.x = max.y = max.z = 0;
  for (int k = 0; k < 8; k++)
    *named[k] = 0;
  claimed_anz = 0;
  allotted = 0;
  drawn_corners = 0;
  broken = false;
  colour_reported = false;
}

static void start_pass(bool count)
{
  counting = count;
  claimed_anz = 0;
  claimed[claimed_anz++] = 0;  // the root
}

static long size_of(FILE* in)
{
  if (fseek(in, 0, SEEK_END) != 0)
    return -1;
  return ftell(in);
}

static int fail(FILE* in, const char* datei)
{
  if (in)
    fclose(in);
  free_parts(o3d, obj_anz);
  o3d = NULL;
  obj_anz = 0;
  for (int k = 0; k < 8; k++)
    *named[k] = 0;
  printf("\n !!! %s: model not loaded !!!\n", datei);
  return -1;
}

int lese_3do(MODEL* model, const char* datei)
{
  reset_state();
  snprintf(source, sizeof(source), "%s", datei);
  clear_model(model);
  // A FIFO or a device in place of a model would block or never end, and
  // a file larger than the whole model may use is no model of ours.
  DataFault fault;
  FILE* in = open_data_file(datei, MAX_MODEL_BYTES, NULL, &fault);
  if (!in) {
    if (fault == DATA_MISSING) {
      fprintf(stderr, " Konnte Quelldatei nicht finden \n");
      return -1;
    }
    if (fault == DATA_DENIED)
      printf("\n !!! CANNOT READ %s (PERMISSION DENIED) !!!", datei);
    else
      printf("\n !!! %s IS %s !!!", datei,
             fault == DATA_TOO_LARGE    ? "LARGER THAN THE 64 MIB A MODEL MAY USE"
             : fault == DATA_NOT_A_FILE ? "NOT A REGULAR FILE"
             : fault == DATA_CHANGING   ? "NOT AS LONG AS ITS SIZE SAYS (GROWING, OR A PSEUDO-FILE)"
                                        : "UNREADABLE");
    return fail(NULL, datei);
  }
  long size = size_of(in);
  if (size < HEADER_SIZE || size > 0x7fffffffL) {
    printf("\n !!! FILE SIZE %ld: NO ROOM FOR THE OBJECT HEADER !!!", size);
    return fail(in, datei);
  }
  filesize = (int)size;

  start_pass(true);
  count_object(0, in);
  if (broken)
    return fail(in, datei);

  o3d = (O3D*)calloc(obj_anz, sizeof(O3D));
  if (!o3d)
    return fail(in, datei);
  start_pass(false);
  read_object(0, in, 0);
  if (broken)
    return fail(in, datei);
  fclose(in);

  find_lines();
  calc_normals();

  model->obj_anz = (signed char)obj_anz;
  model->o3d = o3d;
  model->max = max;
  model->min = min;
  signed char* field[8] = {&model->camera,     &model->lemit,      &model->remit, &model->engine,
                           &model->mounting01, &model->mounting02, &model->lgun,  &model->rgun};
  for (int k = 0; k < 8; k++)
    *field[k] = (signed char)*named[k];
  model->size = max.x - min.x;
  if (max.y - min.y > model->size)
    model->size = max.y - min.y;
  if (max.z - min.z > model->size)
    model->size = max.z - min.z;
  return 0;
}
