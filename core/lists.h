// The active list and the visibility list, rebuilt once per pass.
#ifndef LISTS_H
#define LISTS_H

void make_AL(void);
void make_RL(void);

// The lowest slot of a world table (units, shots, explosions) whose record
// is not active, or -1 when every slot is taken: a new thing always takes
// the first gap, so the tables fill from the front.
template <typename T, int N>
int free_slot(const T (&table)[N])
{
  for (int i = 0; i < N; i++)
    if (!table[i].active)
      return i;
  return -1;
}

#endif
