// In-memory models and their writer in the binary 3DO layout the game reads:
// 52-byte part headers, 32-byte polygon records, 12-byte vertices in 16.16
// fixed point, 16-bit corner indices, all little-endian, root at offset 0.
#ifndef THREEDO_WRITER_H
#define THREEDO_WRITER_H

#include <string>
#include <vector>

#include "gen_common.h"

// The game loads file units times 0.4; models are built in world units.
const double WORLD_PER_FILE_UNIT = 0.4;

struct GenPoly {
  int color;             // file colour index 80..95 (95 = darkest palette entry)
  std::vector<int> idx;  // corners, counter-clockwise seen from outside
};

struct GenPart {
  std::string name;
  int parent;  // -1 for the root
  Vec3 pos;    // offset from the parent's origin, world units
  std::vector<Vec3> verts;
  std::vector<GenPoly> polys;
};

// parts[] must already be in the loader's numbering: depth-first pre-order,
// children in the order they appear. The writer checks this.
struct GenModel {
  std::vector<GenPart> parts;
};

// Palette entry 0..15 (15 brightest) to the colour index stored in the file.
inline int entry_color(int entry) { return 95 - entry; }

int add_part(GenModel* m, const std::string& name, int parent, Vec3 pos);
// Appends `piece` (vertices and polygons of its own) to `part`.
void append_piece(GenPart* part, const GenPart& piece);

// Checks that would make the game misbehave if broken. `closed` asks that
// every part's polygons form closed shells wound outward; `tris_only` that
// the root holds triangles only (collision shapes). Prints and returns false.
bool check_model(const char* file, const GenModel& m, bool closed, bool tris_only);

// Serialises the model; false if its part order is not the loader's.
bool encode_3do(const GenModel& m, std::vector<uint8_t>* out);

// Signed volume of a part's polygons (fan-triangulated); positive when
// a closed shell is wound outward.
double signed_volume(const GenPart& p);

#endif
