// Solid building blocks for the models: lofts along z, extruded outlines and
// boxes. Every block is a closed shell wound counter-clockwise seen from
// outside, so blocks can be appended to a part and still pass the checks.
#ifndef GEN_SHAPES_H
#define GEN_SHAPES_H

#include <vector>

#include "threedo_writer.h"

// A ring of a loft: corners in the xy plane, counter-clockwise seen from +z,
// at depth z. All rings of one loft have the same number of corners.
struct LoftRing {
  std::vector<Vec3> pts;  // full positions; z of each corner is used as is
};

// Ring of n corners on an ellipse of half-width w, half-height h around
// (0, yoff) at depth z, the first corner at angle `phase` (radians).
LoftRing ring_ellipse(int n, double w, double h, double z, double yoff, double phase);

// Rings ordered from the nose (−z) to the tail (+z). A tip, if given, closes
// that end in a point; otherwise the end ring becomes a flat cap. Quads that
// are not flat are split into triangles; `tris` splits all of them.
GenPart loft(const std::vector<LoftRing>& rings, const Vec3* front_tip,
             const Vec3* back_tip, bool tris);

// A convex outline (any winding) in a plane, swept along `axis` (0 = x,
// 1 = y, 2 = z) from `lo` to `hi`. Outline points are given as (u, v) in
// the two other axes in x, y, z order.
GenPart prism(const std::vector<Vec3>& outline_uv, int axis, double lo, double hi);

GenPart box(Vec3 lo, Vec3 hi);

// Ring (torus-like) of `segments` straight segments, the cross-section a
// convex outline given as (r, z) points in x and y of the Vec3.
GenPart revolve_ring(const std::vector<Vec3>& section_rz, int segments, bool tris);

// Moves a piece: rotation by `angle` radians about the z axis, then offset.
void rotate_z(GenPart* p, double angle);
void translate(GenPart* p, Vec3 d);
void mirror_x(GenPart* p);

// Flat shading baked into colours: each polygon gets a palette entry
// between lo and hi by how much it faces a fixed light from above-left-front.
void shade(GenPart* p, int lo_entry, int hi_entry);
void paint(GenPart* p, int entry);

#endif
