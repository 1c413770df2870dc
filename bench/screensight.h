// What the screen pilot sees in one picture of the game's window: the aim
// ring, the brackets, the target's point in the scopes and the frame rate
// on the status plate, found from the pixels alone.
#ifndef SCREENSIGHT_H
#define SCREENSIGHT_H

#include <stddef.h>
#include <stdint.h>

#include <vector>

// The cockpit panel's rows at the window's bottom.
const int kPanel = 113;

// A picture of the window, top-down RGB rows.
struct Pixels {
  int w = 0, h = 0;
  std::vector<uint8_t> rgb;
  const uint8_t* at(int x, int y) const { return &rgb[((size_t)y * w + x) * 3]; }
};

struct Square {
  float x, y, half;  // centre and half the side, pixels
  int fill;          // lit pixels of an object inside
  int corners;       // corners seen (the rest lie outside the view)
  int id[4];         // their clusters
};

struct Sight {
  bool ring = false;
  float rx = 0, ry = 0;  // the aim ring's centre (left eye)
  bool right_ring = false;
  float rrx = 0, rry = 0;  // the right eye's ring
  bool mark = false;
  float mx = 0, my = 0;  // the lead mark's centre (left eye)
  std::vector<Square> squares;
  bool lead = false;
  float lx = 0, ly = 0, lhalf = 0;  // the lead bracket
  bool lead_open = false;           // its corners seen apart (else a speck far away)
  float thalf = 0;                  // the target's bracket (0: not told apart)
  int scope = 0;                    // 1 front, -1 rear, 0 no target point
  float sx = 0, sy = 0;             // its offset from the scope's centre, right and up
  int fps = -1;
};

// Everything the pilot sees in the picture.
Sight look_at(const Pixels& s);

#endif
