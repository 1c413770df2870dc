// The hidden pointer of mouse aim: held in the game's window and counted
// by its moves, which no edge of the window clips.
#ifndef POINTER_H
#define POINTER_H

// Takes the pointer into the game's window (true) or lets it go (false);
// false when the window cannot take it yet (not mapped).  While it is held,
// Allegro's input thread brings it back to the window's centre about a
// hundred times a second and counts what the hand moved it.
bool pointer_hold(bool hold);
// The mouse's moves (pixels right and down) since the last call; the moves
// before the pointer was taken in are not the player's.
void pointer_take_moves(int* dx, int* dy);

#endif
