// What the screen pilot sees: the left eye's picture (the anaglyph's red
// and green) holds the aim ring and the brackets in the markers' colour;
// the right eye's ring is full blue; the panel holds the scopes and the HUD.
#include "screensight.h"

#include <math.h>
#include <stdlib.h>

#include <algorithm>

namespace {

const double kPi = 3.14159265358979;

// The markers' colour as the left eye draws it: palette entry 13 (139, 17)
// as the light leaves it on the brackets' lines, (131, 17), and at full red
// on the aim ring. Ships' polygons of that entry are lit to other reds.
bool marker_pixel(const uint8_t* c)
{
  return c[0] == 131 && c[1] == 17;
}

bool ring_pixel(const uint8_t* c)
{
  return c[0] == 255 && c[1] == 17;
}

// The lead mark's colour in the left eye: palette entry 15, (160, 5), as
// the light leaves it on the mark's lines (red 140-180), or full red.
// Ships' polygons of that entry share it; the mark's shape tells it apart.
bool lead_mark_pixel(const uint8_t* c)
{
  return ((c[0] >= 140 && c[0] <= 180) || c[0] == 255) && c[1] == 5;
}

// Marker pixels that reach each other within `link` pixels, one component
// each: its centre, its box and its pixels' count; `label` holds each
// pixel's component (-1: none).
struct Component {
  float x, y;
  int n, x0, x1, y0, y1;
};

std::vector<Component> components(const std::vector<uint8_t>& mask, int w, int view_h, int link,
                                  std::vector<int>* label)
{
  std::vector<Component> out;
  std::vector<int> stack;
  label->assign((size_t)w * view_h, -1);
  for (int y = 0; y < view_h; y++)
    for (int x = 0; x < w; x++) {
      size_t i = (size_t)y * w + x;
      if (!mask[i] || (*label)[i] >= 0)
        continue;
      int id = (int)out.size();
      Component c = {0, 0, 0, x, x, y, y};
      double sx = 0, sy = 0;
      (*label)[i] = id;
      stack.assign(1, (int)i);
      while (!stack.empty()) {
        int k = stack.back();
        stack.pop_back();
        int kx = k % w, ky = k / w;
        sx += kx;
        sy += ky;
        c.n++;
        c.x0 = std::min(c.x0, kx);
        c.x1 = std::max(c.x1, kx);
        c.y0 = std::min(c.y0, ky);
        c.y1 = std::max(c.y1, ky);
        for (int dy = -link; dy <= link; dy++)
          for (int dx = -link; dx <= link; dx++) {
            int ux = kx + dx, uy = ky + dy;
            if (ux < 0 || uy < 0 || ux >= w || uy >= view_h)
              continue;
            size_t j = (size_t)uy * w + ux;
            if (mask[j] && (*label)[j] < 0) {
              (*label)[j] = id;
              stack.push_back((int)j);
            }
          }
      }
      c.x = (float)(sx / c.n);
      c.y = (float)(sy / c.n);
      out.push_back(c);
    }
  return out;
}

// The lead mark: a diamond r pixels from its centre to each corner (turned
// as the ship rolls), around a dot of its own. An outline whose box is about
// as wide as high, between the diamond's narrowest and widest, with a dot at
// the box's centre apart from the outline and nothing else inside.
bool find_lead_mark(const std::vector<uint8_t>& mask, int w, int view_h, int r, float* cx, float* cy)
{
  std::vector<int> label;
  float best = 1e30f;
  bool found = false;
  std::vector<Component> all = components(mask, w, view_h, 1, &label);
  for (size_t id = 0; id < all.size(); id++) {
    int x0 = all[id].x0, x1 = all[id].x1, y0 = all[id].y0, y1 = all[id].y1, n = all[id].n;
    int bw = x1 - x0 + 1, bh = y1 - y0 + 1;
    float lo = 2 * r / 1.4142f - 2, hi = 2 * r + 3;
    if (bw < lo || bw > hi || bh < lo || bh > hi || abs(bw - bh) > 3 || n > 4 * (bw + bh))
      continue;
    // The dot at the centre, not part of the outline, and an empty ring
    // between them.
    float mx = (x0 + x1) / 2.0f, my = (y0 + y1) / 2.0f;
    int dot = 0, other = 0;
    for (int v = y0 + 1; v < y1; v++)
      for (int u = x0 + 1; u < x1; u++) {
        size_t j = (size_t)v * w + u;
        if (!mask[j] || label[j] == (int)id)
          continue;
        if (fabsf(u - mx) <= 1.6f && fabsf(v - my) <= 1.6f)
          dot++;
        else
          other++;
      }
    float miss = fabsf(bw - 1.7f * r) + fabsf(bh - 1.7f * r);
    if (dot > 0 && other <= 2 && miss < best) {
      best = miss;
      *cx = mx;
      *cy = my;
      found = true;
    }
  }
  return found;
}

// The ring by votes: every marker pixel votes for the centres 9 pixels away.
bool find_ring(const Pixels& s, const std::vector<uint8_t>& mask, int view_h, float radius, float* cx,
               float* cy)
{
  std::vector<uint16_t> votes((size_t)s.w * view_h, 0);
  int best = 0, bx = 0, by = 0;
  for (int y = 0; y < view_h; y++)
    for (int x = 0; x < s.w; x++) {
      if (!mask[(size_t)y * s.w + x])
        continue;
      for (int k = 0; k < 36; k++) {
        double a = k * 10.0 * kPi / 180.0;
        int ux = x - (int)lround(radius * cos(a)), uy = y - (int)lround(radius * sin(a));
        if (ux < 0 || uy < 0 || ux >= s.w || uy >= view_h)
          continue;
        uint16_t& v = votes[(size_t)uy * s.w + ux];
        v++;
        if (v > best) {
          best = v;
          bx = ux;
          by = uy;
        }
      }
    }
  if (best < 16)
    return false;
  // The centre as the mean of the strong votes around the best one.
  double sx = 0, sy = 0, n = 0;
  for (int y = std::max(0, by - 2); y <= std::min(view_h - 1, by + 2); y++)
    for (int x = std::max(0, bx - 2); x <= std::min(s.w - 1, bx + 2); x++) {
      int v = votes[(size_t)y * s.w + x];
      if (v * 2 >= best) {
        sx += x * v;
        sy += y * v;
        n += v;
      }
    }
  *cx = (float)(sx / n);
  *cy = (float)(sy / n);
  return true;
}

// The brackets' corners as clusters: marker pixels within two pixels of
// each other are one corner (a bracket far away is a single cluster). Two
// brackets' corners that near are one cluster too, and then only one of
// the two brackets is found.
struct Cluster {
  float x, y;
  int n;
};

std::vector<Cluster> find_clusters(const std::vector<uint8_t>& mask, int w, int view_h)
{
  std::vector<int> label;
  std::vector<Cluster> out;
  for (const Component& c : components(mask, w, view_h, 2, &label))
    out.push_back({c.x, c.y, c.n});
  return out;
}

// Squares of four corner clusters, turned any way (the ship rolls). Two
// clusters are a diagonal or a side; the square's other corners must be
// clusters too, or lie outside the view, so a bracket larger than the view
// still shows where it stands. A lone cluster with no square is a bracket
// too far away to open up.
std::vector<Square> find_squares(const std::vector<Cluster>& c, int w, int view_h)
{
  std::vector<Square> out;
  auto outside = [&](float x, float y) { return x < 0 || y < 0 || x >= w || y >= view_h; };
  // Whether a corner is there: a cluster near it (its number into *seen,
  // else -1) or a place outside the view.
  auto present = [&](float x, float y, float tol, int* seen) {
    *seen = -1;
    if (outside(x, y))
      return true;
    for (size_t k = 0; k < c.size(); k++)
      if (hypotf(c[k].x - x, c[k].y - y) <= tol) {
        *seen = (int)k;
        return true;
      }
    return false;
  };
  auto add = [&](float x, float y, float half, int a, int b, int e, int f) {
    for (const Square& o : out)
      if (hypotf(o.x - x, o.y - y) < std::max(3.0f, half * 0.2f) &&
          fabsf(o.half - half) < std::max(3.0f, half * 0.2f))
        return;
    out.push_back({x, y, half, 0, (a >= 0) + (b >= 0) + (e >= 0) + (f >= 0), {a, b, e, f}});
  };
  std::vector<bool> used(c.size(), false);
  for (size_t i = 0; i < c.size(); i++)
    for (size_t j = i + 1; j < c.size(); j++) {
      float dx = c[j].x - c[i].x, dy = c[j].y - c[i].y;
      float len = hypotf(dx, dy);
      if (len < 4)
        continue;
      float tol = std::max(3.0f, 0.12f * len);
      // As a diagonal.
      float mx = (c[i].x + c[j].x) / 2, my = (c[i].y + c[j].y) / 2;
      int s1, s2;
      if (present(mx - dy / 2, my + dx / 2, tol, &s1) && present(mx + dy / 2, my - dx / 2, tol, &s2)) {
        add(mx, my, len / 2 / sqrtf(2.0f), (int)i, (int)j, s1, s2);
        used[i] = used[j] = true;
        continue;
      }
      // As a side: the square on either side, its far corners outside.
      for (int side = -1; side <= 1; side += 2) {
        float nx = -dy * side, ny = dx * side;
        float ax = c[i].x + nx, ay = c[i].y + ny, bx = c[j].x + nx, by = c[j].y + ny;
        if (!outside(ax, ay) && !outside(bx, by))
          continue;  // all four inside: the diagonals find it
        int sa, sb;
        if (present(ax, ay, tol, &sa) && present(bx, by, tol, &sb)) {
          add((c[i].x + c[j].x + ax + bx) / 4, (c[i].y + c[j].y + ay + by) / 4, len / 2, (int)i, (int)j, sa,
              sb);
          used[i] = used[j] = true;
        }
      }
    }
  if (out.empty())
    for (size_t i = 0; i < c.size(); i++)
      if (!used[i] && c[i].n <= 30)
        add(c[i].x, c[i].y, std::max(1.0f, sqrtf((float)c[i].n)), (int)i, -1, -1, -1);
  // At most two brackets show: the one square, or the two squares without a
  // corner in common, that take in the most corners; of equal ones, the two
  // of the most equal size. Two brackets' corners also make squares of
  // corners of each.
  auto shared = [](const Square& a, const Square& b) {
    for (int p : a.id)
      for (int q : b.id)
        if (p >= 0 && p == q)
          return true;
    return false;
  };
  int bi = -1, bj = -1;
  float best = -1;
  for (size_t i = 0; i < out.size(); i++) {
    if (out[i].corners > best) {
      best = (float)out[i].corners;
      bi = (int)i;
      bj = -1;
    }
    for (size_t j = i + 1; j < out.size(); j++) {
      if (shared(out[i], out[j]))
        continue;
      float score = out[i].corners + out[j].corners -
                    0.01f * fabsf(out[i].half - out[j].half) / (out[i].half + out[j].half);
      if (score > best) {
        best = score;
        bi = (int)i;
        bj = (int)j;
      }
    }
  }
  std::vector<Square> chosen;
  if (bi >= 0)
    chosen.push_back(out[(size_t)bi]);
  if (bj >= 0)
    chosen.push_back(out[(size_t)bj]);
  return chosen;
}

// Lit pixels of an object (not the clear colour, not a marker) in the middle
// of a square: the target's bracket holds the ship's picture.
int square_fill(const Pixels& s, const Square& q, int view_h)
{
  int n = 0;
  int r = std::max(1, (int)(q.half * 0.6f));
  for (int y = (int)q.y - r; y <= (int)q.y + r; y++)
    for (int x = (int)q.x - r; x <= (int)q.x + r; x++) {
      if (x < 0 || y < 0 || x >= s.w || y >= view_h)
        continue;
      const uint8_t* c = s.at(x, y);
      if (c[0] > 70 && !marker_pixel(c) && !(c[0] == 128 && c[1] == 24))
        n++;
    }
  return n;
}

// The HUD's digits: the 3 x 5 glyphs, rows top to bottom, three bits a row.
const uint16_t kDigit[10] = {
    075557, 026227, 071747, 071317, 055711, 074717, 074757, 071122, 075757, 075717,
};

// The HUD text's colour, (100, 128, 0).
bool hud_pixel(const uint8_t* p)
{
  return p[1] >= 100 && p[0] >= 70 && p[2] < 40;
}

uint16_t glyph_at(const Pixels& s, int x0, int y0)
{
  uint16_t g = 0;
  for (int r = 0; r < 5; r++)
    for (int c = 0; c < 3; c++) {
      const uint8_t* p = s.at(x0 + c, y0 + r);
      bool lit = hud_pixel(p);
      g = (uint16_t)(g << 1 | lit);
    }
  return g;
}

// Reads the number after "fps:" on the status plate (the plate's second
// line), or -1.
int read_fps(const Pixels& s)
{
  // The plate: columns 122..226, rows 18..44 from the window's bottom.
  int x_lo = 122, x_hi = 226, y_lo = s.h - 45, y_hi = s.h - 19;
  int line = 0, top = -1;
  bool before = false;
  for (int y = y_lo; y <= y_hi; y++) {
    bool lit = false;
    for (int x = x_lo; x <= x_hi && !lit; x++)
      lit = hud_pixel(s.at(x, y));
    if (lit && !before && ++line == 2) {
      top = y;
      break;
    }
    before = lit;
  }
  if (top < 0 || top + 5 > s.h)
    return -1;
  int left = -1;
  for (int x = x_lo; x <= x_hi && left < 0; x++)
    for (int r = 0; r < 5; r++)
      if (hud_pixel(s.at(x, top + r)))
        left = x;
  if (left < 0)
    return -1;
  // "fps: " is five cells; the digits follow.
  int value = -1;
  for (int cell = 5; cell < 10; cell++) {
    uint16_t g = glyph_at(s, left + 4 * cell, top);
    int d = -1;
    for (int k = 0; k < 10; k++)
      if (kDigit[k] == g)
        d = k;
    if (d < 0)
      break;
    value = (value < 0 ? 0 : value * 10) + d;
  }
  return value;
}

// The target's point in a scope (white, three pixels), as an offset from
// the scope's centre, in scope pixels right and up. The scope's glass
// leaves its blue at 239 or so.
bool scope_point(const Pixels& s, int x0, float* ox, float* oy)
{
  // A scope is 43 pixels square, rows 37..79 from the window's bottom.
  double sx = 0, sy = 0;
  int n = 0;
  for (int y = s.h - 80; y < s.h - 37; y++)
    for (int x = x0; x < x0 + 43; x++) {
      const uint8_t* c = s.at(x, y);
      if (c[0] > 240 && c[1] > 240 && c[2] > 180) {
        sx += x;
        sy += y;
        n++;
      }
    }
  if (n == 0)
    return false;
  *ox = (float)(sx / n - (x0 + 21.0));
  *oy = (float)((s.h - 59.0) - sy / n);
  return true;
}

}  // namespace

Sight look_at(const Pixels& s)
{
  Sight v;
  int view_h = s.h - kPanel;
  std::vector<uint8_t> mask((size_t)s.w * view_h);
  for (int y = 0; y < view_h; y++)
    for (int x = 0; x < s.w; x++)
      mask[(size_t)y * s.w + x] = ring_pixel(s.at(x, y));
  float radius = 9.0f * s.w / 640.0f;
  v.ring = find_ring(s, mask, view_h, radius, &v.rx, &v.ry);
  for (int y = 0; y < view_h; y++)
    for (int x = 0; x < s.w; x++)
      mask[(size_t)y * s.w + x] = lead_mark_pixel(s.at(x, y));
  v.mark = find_lead_mark(mask, s.w, view_h, (int)lroundf(8.0f * s.w / 640.0f), &v.mx, &v.my);
  // The right eye's ring (full blue) stands the sky's parallax to the right
  // of the left one's; left of the view's centre the left eye's ring can be
  // out of the window while the right eye's still shows.
  for (int y = 0; y < view_h; y++)
    for (int x = 0; x < s.w; x++)
      mask[(size_t)y * s.w + x] = s.at(x, y)[2] == 255;
  v.right_ring = find_ring(s, mask, view_h, radius, &v.rrx, &v.rry);
  // The brackets: the markers' colour less the ring's.
  for (int y = 0; y < view_h; y++)
    for (int x = 0; x < s.w; x++)
      mask[(size_t)y * s.w + x] = marker_pixel(s.at(x, y));
  v.squares = find_squares(find_clusters(mask, s.w, view_h), s.w, view_h);
  for (Square& q : v.squares)
    q.fill = square_fill(s, q, view_h);
  // Two brackets or more: the pair nearest each other, the emptier is the
  // lead's. One: it stands for both.
  if (v.squares.size() == 1) {
    v.lead = true;
    v.lead_open = v.squares[0].corners >= 2;
    v.lx = v.squares[0].x;
    v.ly = v.squares[0].y;
    v.lhalf = v.squares[0].half;
  } else if (v.squares.size() >= 2) {
    size_t bi = 0, bj = 1;
    float best = 1e30f;
    for (size_t i = 0; i < v.squares.size(); i++)
      for (size_t j = i + 1; j < v.squares.size(); j++) {
        const Square &a = v.squares[i], &b = v.squares[j];
        float d = hypotf(a.x - b.x, a.y - b.y) + 4 * fabsf(a.half - b.half);
        if (d < best) {
          best = d;
          bi = i;
          bj = j;
        }
      }
    const Square& a = v.squares[bi];
    const Square& b = v.squares[bj];
    const Square& lead = a.fill <= b.fill ? a : b;
    const Square& tgt = a.fill <= b.fill ? b : a;
    v.lead = true;
    v.lead_open = lead.corners >= 2;
    v.lx = lead.x;
    v.ly = lead.y;
    v.lhalf = lead.half;
    v.thalf = tgt.half;
  }
  float ox, oy;
  if (scope_point(s, 17, &ox, &oy)) {
    v.scope = 1;
    v.sx = ox;
    v.sy = oy;
  } else if (scope_point(s, s.w - 640 + 582, &ox, &oy)) {
    v.scope = -1;
    v.sx = ox;
    v.sy = oy;
  }
  v.fps = read_fps(s);
  return v;
}
