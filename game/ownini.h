// Whether the player's own init.ini, which is there, can be read.
#ifndef OWNINI_H
#define OWNINI_H

#include <stddef.h>

// What keeps the file at `path` from being read, in a few words for the
// console ("it is a FIFO", "it cannot be read (permission denied)"); "" when
// it can be read, and also when it is absent (nothing to say).
void own_ini_problem(const char* path, char* out, size_t n);

#endif
