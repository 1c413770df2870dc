// Triangle-mesh collision queries: one mesh per model, placed before each query.
#ifndef COLDET_H
#define COLDET_H

// Every yes/no answer is exact: it is the true answer for the coordinates
// the query works on, the other mesh's points (or the ray) carried into this
// mesh's model space in double. Only constructed values (a collision point,
// a ray's s) carry rounding.
//
// A placement is 16 floats in OpenGL's column-major layout: element 4*r+c holds
// the rotation's v[r][c] (r, c = 0..2), elements 12..14 the translation, elements
// 3, 7, 11 are 0 and element 15 is 1. A model-space point p lands in the world at
// x_world[c] = sum_r p[r] * M[4*r+c] + M[12+c].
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
  // After a hit, getCollisionPoint gives a point common to two of the
  // intersecting triangles (in this mesh's model space or in the world).
  // accuracy_depth and max_time are kept for the interface's sake; the
  // query never gives up early.
  virtual bool collision(CollisionModel3D* other, int accuracy_depth = -1,
                         int max_time = 0, const float* other_transform = 0) = 0;
  // True when the segment origin + s*direction meets the placed mesh, for s
  // from min(segmin, segmax) to max(segmin, segmax), ends included. origin and
  // direction are in world space; direction need not be unit length (s is
  // measured in lengths of it). So segmin 0 with a negative segmax covers the
  // stretch from the origin back against the direction, and 3.4e38 as an end
  // leaves the segment unbounded. The segment hits wherever it shares a
  // point with a triangle: both faces, edges and corners included, so a ray
  // through an edge or corner shared by triangles of a closed mesh always
  // hits. A segment running in a triangle's plane hits it where it touches
  // it, at the touching point nearest the origin: one that starts on a face
  // hits at s = 0, one lying on a face hits. A zero direction never hits.
  // With closest set the hit with the smallest |s| is kept; otherwise the
  // first hit found is kept and the search stops there.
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
