// Triangle-mesh collision queries: one mesh per model, placed before each query.
#ifndef COLDET_H
#define COLDET_H

// Every yes/no answer is exact: it is the true answer for the coordinates
// the query works on, the other mesh's points (or the ray) carried into this
// mesh's model space in double as set out below, for any finite float
// coordinates and placements (no range is set aside: subnormal and huge
// values alike). Only constructed values (a collision point, a ray's s)
// carry rounding, within the bounds given with them.
//
// A placement is 16 floats in OpenGL's column-major layout: element 4*r+c holds
// the rotation's v[r][c] (r, c = 0..2), elements 12..14 the translation, elements
// 3, 7, 11 are 0 and element 15 is 1. A model-space point p lands in the world at
// x_world[c] = sum_r p[r] * M[4*r+c] + M[12+c].
//
// The way back, in double, each operation rounded once (no fused products),
// left to right as written. With L[c][r] = M[4*r+c] and t[c] = M[12+c]:
//   det = L[0][0]*(L[1][1]*L[2][2] - L[1][2]*L[2][1])
//       - L[0][1]*(L[1][0]*L[2][2] - L[1][2]*L[2][0])
//       + L[0][2]*(L[1][0]*L[2][1] - L[1][1]*L[2][0]);   k = 1.0 / det;
//   I[0][0] = (L[1][1]*L[2][2] - L[1][2]*L[2][1]) * k;
//   I[0][1] = (L[0][2]*L[2][1] - L[0][1]*L[2][2]) * k;
//   I[0][2] = (L[0][1]*L[1][2] - L[0][2]*L[1][1]) * k;
//   I[1][0] = (L[1][2]*L[2][0] - L[1][0]*L[2][2]) * k;
//   I[1][1] = (L[0][0]*L[2][2] - L[0][2]*L[2][0]) * k;
//   I[1][2] = (L[0][2]*L[1][0] - L[0][0]*L[1][2]) * k;
//   I[2][0] = (L[1][0]*L[2][1] - L[1][1]*L[2][0]) * k;
//   I[2][1] = (L[0][1]*L[2][0] - L[0][0]*L[2][1]) * k;
//   I[2][2] = (L[0][0]*L[1][1] - L[0][1]*L[1][0]) * k;
// (the products of two floats are exact in double). A ray comes over as
//   w[c] = origin[c] - t[c];
//   o[i] = I[i][0]*w[0] + I[i][1]*w[1] + I[i][2]*w[2];
//   d[i] = I[i][0]*direction[0] + I[i][1]*direction[1] + I[i][2]*direction[2];
// and a point q of the other mesh B (placement L_B, t_B), seen from this
// mesh A (I_A, t_A), as
//   R[i][j] = I_A[i][0]*L_B[0][j] + I_A[i][1]*L_B[1][j] + I_A[i][2]*L_B[2][j];
//   T[i] = I_A[i][0]*(t_B[0] - t_A[0]) + I_A[i][1]*(t_B[1] - t_A[1])
//        + I_A[i][2]*(t_B[2] - t_A[2]);
//   x[i] = R[i][0]*q[0] + R[i][1]*q[1] + R[i][2]*q[2] + T[i];
// So the identity, axis swaps and sign flips, and translations that double
// subtracts without rounding carry everything over exactly; a general
// rotation carries it over rounded as above, and the answer is exact for
// those rounded numbers.
class CollisionModel3D {
public:
  virtual ~CollisionModel3D() {}

  // Adds one triangle, three points of three floats each, in model space.
  // Triangles without area (repeated or collinear points) and triangles with
  // non-finite coordinates are dropped by finalize. Triangles added after
  // finalize take part only once finalize is called again.
  virtual void addTriangle(const float* v1, const float* v2, const float* v3) = 0;
  // Builds the bounding-volume tree over the triangles added so far. Until it
  // has run (or when no triangle is left) every query answers false.
  virtual void finalize() = 0;
  // Placement used by the next queries on this mesh; the identity until set.
  // A placement whose 3x3 part is singular or that holds a NaN or infinity
  // makes every query on this mesh answer false until a sound one is set.
  virtual void setTransform(const float* m) = 0;
  // True when a triangle of this placed mesh and a triangle of the other
  // placed mesh share a point; touching counts. Only surfaces meet: a closed
  // mesh lying wholly inside another one does not collide with it.
  // When other_transform is given it places the other mesh instead of the
  // other's own placement, so one mesh can be tested against itself under a
  // second placement (two units of one model). With other == this and no
  // other_transform both sides use this mesh's placement: a mesh with any
  // triangle always overlaps itself, so the answer is then true.
  // After a hit, getCollisionPoint gives a point of two of the intersecting
  // triangles (in this mesh's model space or in the world). In model space
  // each coordinate lies within 2^-37 S of a point the two share (S the
  // largest coordinate magnitude of their points there), before it is
  // rounded to float; the world point is that model-space point placed in
  // double. So a contact at a subnormal coordinate may come out a few
  // subnormal steps off, as a contact at 7 may come out 2^-35 off.
  // accuracy_depth and max_time are kept for the interface's sake; the
  // query never gives up early.
  virtual bool collision(CollisionModel3D* other, int accuracy_depth = -1,
                         int max_time = 0, const float* other_transform = 0) = 0;
  // True when the segment origin + s*direction meets the placed mesh, for s
  // from min(segmin, segmax) to max(segmin, segmax), ends included. origin and
  // direction are in world space; direction need not be unit length (s is
  // measured in lengths of it). So segmin 0 with a negative segmax covers the
  // stretch from the origin back against the direction.
  // Ends: one at 3.4e38 (the float 3.4e+38f) or above, +infinity included,
  // leaves the segment unbounded on that side, however far the hit lies (a
  // tiny direction puts it beyond float's range: s = 2^140 still hits);
  // one at -3.4e38 or below, -infinity included, on the other side. Both
  // ends at or above 3.4e38 (or both at or below -3.4e38) leave no segment,
  // and a NaN end never hits. Every other end is the s it says.
  // A NaN or an infinity in origin or direction never hits; a zero
  // direction never hits.
  // The segment hits wherever it shares a point with a triangle: both
  // faces, edges and corners included, so a ray through an edge or corner
  // shared by triangles of a closed mesh always hits. A segment running in
  // a triangle's plane hits it where it touches it, at the touching point
  // nearest the origin: one that starts on a face hits at s = 0, one lying
  // on a face hits.
  // With closest set the hit with the smallest |s| is kept; otherwise the
  // first hit found is kept and the search stops there. The kept s lies
  // within 2^-40 |s| of the exact s of the hit it stands for; with closest
  // that hit's exact |s| is within 2^-38 of the nearest one's (a near tie
  // may go either way). The point is o + s*d in double (model space, o and
  // d carried over as above) or origin + s*direction in double (world),
  // rounded to float.
  virtual bool rayCollision(const float* origin, const float* direction,
                            bool closest = false, float segmin = 0.0f,
                            float segmax = 3.4e+38f) = 0;
  // After a query on this mesh that answered true: writes the collision point
  // (the ray's hit point, origin + s*direction, or a point shared by the two
  // meshes) into point[0..2], in this mesh's model space, or in world space
  // when model_space is false, with the placement the query used, and
  // returns true. After a query that answered false (or before any query)
  // it returns false and leaves point untouched.
  virtual bool getCollisionPoint(float* point, bool model_space = true) = 0;
};

// A new empty mesh. is_static is accepted for the interface's sake.
CollisionModel3D* newCollisionModel3D(bool is_static = false);

#endif
