// Building the fixed scenario and spawning replacement enemies.
#ifndef WORLD_H
#define WORLD_H

// Loads the sixteen models, builds the collision meshes, places the units.
// Returns false (after saying why on the console) when a model is unusable.
bool init_3d_world(void);
void init_collision_model(short mod, short mod2);
void init_new_unit(void);
// Gives unit u a fresh part-matrix array for its model, releasing any old one.
void alloc_unit_matrices(short u);
// Places the fifteen units of the start scenario (models must be loaded).
void place_scenario(void);

#endif
