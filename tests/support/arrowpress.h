// The simulated pilots' hands on the arrow keys: one look's answer, given
// through the key latch as a player's keyboard gives it.
#ifndef ARROWPRESS_H
#define ARROWPRESS_H

#include <functional>

// Holds arrow key kx for press_x ms and ky for press_y ms (0: not pressed),
// both going down together, with Left Shift held through the whole look when
// `fine`; `step(1)` moves the world on by a millisecond, look_ms times.
void press_arrows(int kx, int press_x, int ky, int press_y, bool fine, int look_ms,
                  const std::function<void(int)>& step);

#endif
