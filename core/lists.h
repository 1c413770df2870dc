// The active list and the visibility list, rebuilt once per pass.
#ifndef LISTS_H
#define LISTS_H

void make_AL(void);
void make_RL(void);

#endif
