// Placeholder mesh that never collides, until the library is written.
#include "coldet.h"
namespace {
struct EmptyModel : CollisionModel3D {
  void addTriangle(const float*, const float*, const float*) override {}
  void finalize() override {}
  void setTransform(const float*) override {}
  bool collision(CollisionModel3D*, int, int, const float*) override { return false; }
  bool rayCollision(const float*, const float*, bool, float, float) override { return false; }
  bool getCollisionPoint(float*, bool) override { return false; }
};
}
CollisionModel3D* newCollisionModel3D(bool) { return new EmptyModel; }
