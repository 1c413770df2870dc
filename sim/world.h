// The unit slots: the fixed start scenario, the enemy that replaces every
// destroyed fighter, and the freeing of a slot with all its unit left.
#ifndef WORLD_H
#define WORLD_H

void init_new_unit(void);
// Gives unit u a fresh part-matrix array for its model, releasing any old one.
void alloc_unit_matrices(short u);
// Places the fifteen units of the start scenario (models must be loaded).
void place_scenario(void);
// Frees unit u's slot: its part matrices, gun movements, engine outlines
// and hit flash go with it, and a target of the player's is lost.
void kill_unit(short u);

#endif
