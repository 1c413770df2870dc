// Triangle-mesh collision queries: one mesh per model, placed before each query.
#ifndef COLDET_H
#define COLDET_H

// A placement is 16 floats in OpenGL's column-major layout: element 4*r+c holds
// the rotation's v[r][c] (r, c = 0..2), elements 12..14 the translation, elements
// 3, 7, 11 are 0 and element 15 is 1. A model-space point p lands in the world at
// x_world[c] = sum_r p[r] * M[4*r+c] + M[12+c].
class CollisionModel3D {
public:
  virtual ~CollisionModel3D() {}

  // Adds one triangle, three points of three floats each, in model space.
  virtual void addTriangle(const float* v1, const float* v2, const float* v3) = 0;
  // Builds the bounding-volume tree; no triangle may be added afterwards.
  virtual void finalize() = 0;
  // Placement used by the next queries on this mesh.
  virtual void setTransform(const float* m) = 0;
  // True when this placed mesh and the other placed mesh intersect. When
  // other_transform is given it places the other mesh instead of the other's
  // own placement, so a mesh can be tested against itself under a second
  // placement (two units of one model). accuracy_depth and max_time are kept
  // for the interface's sake; every answer is exact and unbounded in time.
  virtual bool collision(CollisionModel3D* other, int accuracy_depth = -1,
                         int max_time = 0, const float* other_transform = 0) = 0;
  // True when the segment origin + s*direction, s between segmin and segmax,
  // meets the placed mesh (origin and direction in world space). A segmax
  // below segmin makes the segment run from the origin against the direction.
  // With closest set, the hit nearest the origin is kept.
  virtual bool rayCollision(const float* origin, const float* direction,
                            bool closest = false, float segmin = 0.0f,
                            float segmax = 3.4e+38f) = 0;
  // After a hit: the collision point, in model space or in world space.
  virtual bool getCollisionPoint(float* point, bool model_space = true) = 0;
};

// A new empty mesh. is_static is accepted for the interface's sake.
CollisionModel3D* newCollisionModel3D(bool is_static = false);

#endif
