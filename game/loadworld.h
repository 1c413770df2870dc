// Loading the world the game starts with.
#ifndef LOADWORLD_H
#define LOADWORLD_H

// Loads the sixteen models, builds the collision meshes, places the units.
// Returns false (after saying why on the console) when a model is unusable.
bool init_3d_world(void);

#endif
