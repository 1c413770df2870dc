// The collision meshes of the models that can collide.
#ifndef MESHES_H
#define MESHES_H

// Builds mesh mod2 from the triangles of model mod's root part (polygons of
// fewer than three corners give none).
void init_collision_model(short mod, short mod2);
// Builds all eight meshes and files each under its visible model.
void build_collision_meshes(void);

#endif
