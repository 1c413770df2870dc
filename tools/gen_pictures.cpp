// The panel picture, the three party emblems and the monitor noise, written
// as 24-bit uncompressed bottom-up BMP files.
//
// Panel layout (picture pixels, rows from the top; panel.h holds the same
// places with rows from the bottom): the OpenGL monitor covers x 265..439,
// rows 13..104, its top seven rows a caption bar; the scanner scopes are
// 43-pixel circles centred on (38.5, 54.5) and (603.5, 54.5); the player's
// emblem goes at x 463, row 31 (30 x 35). The HUD text has its own dark
// plates: the target's values and the status lines in the left section,
// the own ship in the right one. Columns 252 and 453 just before the seams
// are plain metal, which the game continues on a wider screen.
#include <math.h>
#include <stdlib.h>

#include <functional>

#include "gen_common.h"
// The layout lives with the drawing code; a relative path builds with any
// compiler invocation.
#include "../render/panel.h"
#include "../core/datafiles.h"

struct Rgb {
  double r, g, b;
};

struct Image {
  int w, h;
  std::vector<Rgb> px;  // top row first
};

static Image make_image(int w, int h, Rgb fill) {
  Image im;
  im.w = w;
  im.h = h;
  im.px.assign((size_t)w * h, fill);
  return im;
}

static Rgb* at(Image* im, int x, int y) { return &im->px[(size_t)y * im->w + x]; }

static Rgb mix(Rgb a, Rgb b, double t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

static Rgb grey(double v) { return {v, v, v}; }

// Paints `c` where `inside` holds, with 4x4 supersampling for soft edges.
// Coordinates are continuous: pixel (x, y) covers [x, x+1) x [y, y+1).
static void paint(Image* im, int x0, int y0, int x1, int y1,
                  const std::function<bool(double, double)>& inside, Rgb c) {
  for (int y = y0 < 0 ? 0 : y0; y <= y1 && y < im->h; y++) {
    for (int x = x0 < 0 ? 0 : x0; x <= x1 && x < im->w; x++) {
      int hits = 0;
      for (int sy = 0; sy < 4; sy++)
        for (int sx = 0; sx < 4; sx++)
          if (inside(x + (sx + 0.5) / 4, y + (sy + 0.5) / 4)) hits++;
      if (hits) *at(im, x, y) = mix(*at(im, x, y), c, hits / 16.0);
    }
  }
}

static void rect(Image* im, int x0, int y0, int x1, int y1, Rgb c) {
  for (int y = y0; y <= y1; y++)
    for (int x = x0; x <= x1; x++) *at(im, x, y) = c;
}

// Bevelled edge of width `wd`: light top and left, dark bottom and right
// when raised, the other way round when sunken.
static void bevel(Image* im, int x0, int y0, int x1, int y1, int wd, bool raised) {
  Rgb light = grey(raised ? 125 : 22), dark = grey(raised ? 22 : 110);
  for (int k = 0; k < wd; k++) {
    double fade = 1.0 - 0.25 * k;
    for (int x = x0 + k; x <= x1 - k; x++) {
      *at(im, x, y0 + k) = mix(*at(im, x, y0 + k), light, fade);
      *at(im, x, y1 - k) = mix(*at(im, x, y1 - k), dark, fade);
    }
    for (int y = y0 + k; y <= y1 - k; y++) {
      *at(im, x0 + k, y) = mix(*at(im, x0 + k, y), light, fade);
      *at(im, x1 - k, y) = mix(*at(im, x1 - k, y), dark, fade);
    }
  }
}

static void disc(Image* im, double cx, double cy, double r, Rgb c) {
  paint(im, (int)(cx - r) - 1, (int)(cy - r) - 1, (int)(cx + r) + 1, (int)(cy + r) + 1,
        [=](double x, double y) { return (x - cx) * (x - cx) + (y - cy) * (y - cy) < r * r; }, c);
}

static void ring(Image* im, double cx, double cy, double r0, double r1, Rgb c) {
  paint(im, (int)(cx - r1) - 1, (int)(cy - r1) - 1, (int)(cx + r1) + 1, (int)(cy + r1) + 1,
        [=](double x, double y) {
          double d = (x - cx) * (x - cx) + (y - cy) * (y - cy);
          return d >= r0 * r0 && d < r1 * r1;
        },
        c);
}

static void rivet(Image* im, double cx, double cy) {
  disc(im, cx + 0.5, cy + 0.5, 1.8, grey(20));
  disc(im, cx, cy, 1.6, grey(112));
  disc(im, cx - 0.4, cy - 0.4, 0.7, grey(165));
}

// Convex polygon test for emblem shapes.
static bool in_poly(const std::vector<Vec3>& p, double x, double y) {
  bool pos = false, neg = false;
  for (size_t i = 0; i < p.size(); i++) {
    const Vec3& a = p[i];
    const Vec3& b = p[(i + 1) % p.size()];
    double c = (b.x - a.x) * (y - a.y) - (b.y - a.y) * (x - a.x);
    if (c > 0) pos = true;
    if (c < 0) neg = true;
  }
  return !(pos && neg);
}

static void polygon(Image* im, const std::vector<Vec3>& p, Rgb c) {
  paint(im, 0, 0, im->w - 1, im->h - 1, [&](double x, double y) { return in_poly(p, x, y); }, c);
}

static std::vector<uint8_t> bmp_bytes(const Image& im) {
  int stride = (im.w * 3 + 3) & ~3;
  uint32_t data = (uint32_t)(stride * im.h);
  std::vector<uint8_t> b;
  b.push_back('B');
  b.push_back('M');
  put_u32(&b, 54 + data);
  put_u32(&b, 0);
  put_u32(&b, 54);
  put_u32(&b, 40);
  put_u32(&b, (uint32_t)im.w);
  put_u32(&b, (uint32_t)im.h);  // positive height: bottom row first
  put_u16(&b, 1);
  put_u16(&b, 24);
  put_u32(&b, 0);  // no compression
  put_u32(&b, data);
  put_u32(&b, 2835);
  put_u32(&b, 2835);
  put_u32(&b, 0);
  put_u32(&b, 0);
  for (int y = im.h - 1; y >= 0; y--) {
    size_t row = b.size();
    for (int x = 0; x < im.w; x++) {
      const Rgb& c = im.px[(size_t)y * im.w + x];
      for (double v : {c.b, c.g, c.r}) b.push_back((uint8_t)lround(fmin(255.0, fmax(0.0, v))));
    }
    while (b.size() - row < (size_t)stride) b.push_back(0);
  }
  return b;
}

// ---------------------------------------------------------------------------

static void scope(Image* im, double cx, double cy, bool front) {
  ring(im, cx, cy, 21.5, 26.5, grey(30));
  paint(im, (int)cx - 27, (int)cy - 27, (int)cx + 27, (int)cy + 27,
        [=](double x, double y) {
          double d = sqrt((x - cx) * (x - cx) + (y - cy) * (y - cy));
          return d >= 22.0 && d < 26.0 && (x - cx) + (y - cy) < 0;
        },
        grey(118));
  disc(im, cx, cy, 21.5, {8, 16, 10});
  ring(im, cx, cy, 20.5, 21.5, {40, 78, 44});
  ring(im, cx, cy, 10.5, 11.3, {26, 52, 30});
  paint(im, (int)cx - 21, (int)cy - 21, (int)cx + 21, (int)cy + 21,
        [=](double x, double y) {
          double d = (x - cx) * (x - cx) + (y - cy) * (y - cy);
          return d < 20.5 * 20.5 && (fabs(x - cx) < 0.4 || fabs(y - cy) < 0.4);
        },
        {24, 50, 28});
  for (int k = 0; k < 4; k++) {
    double a = M_PI / 4 + k * M_PI / 2;
    rivet(im, cx + 24.2 * cos(a), cy + 24.2 * sin(a));
  }
  // Which way the scope looks: a chevron pointing up (ahead) or down (behind).
  double ty = cy - 34;
  std::vector<Vec3> tri = front ? std::vector<Vec3>{{cx, ty - 4, 0}, {cx + 6, ty + 3, 0}, {cx - 6, ty + 3, 0}}
                                : std::vector<Vec3>{{cx - 6, ty - 4, 0}, {cx + 6, ty - 4, 0}, {cx, ty + 3, 0}};
  polygon(im, tri, {205, 160, 40});
}

static void lamp(Image* im, double cx, double cy, Rgb c) {
  disc(im, cx, cy, 3.6, grey(18));
  disc(im, cx, cy, 2.7, c);
  disc(im, cx - 0.8, cy - 0.8, 0.9, mix(c, grey(255), 0.6));
}

static void vents(Image* im, int x0, int y0, int x1, int y1, bool vertical) {
  if (vertical) {
    for (int x = x0; x + 1 <= x1; x += 5) {
      rect(im, x, y0, x + 1, y1, grey(16));
      rect(im, x + 2, y0, x + 2, y1, grey(92));
    }
  } else {
    for (int y = y0; y + 1 <= y1; y += 5) {
      rect(im, x0, y, x1, y + 1, grey(16));
      rect(im, x0, y + 2, x1, y + 2, grey(92));
    }
  }
}

// A dark HUD plate: the room itself plus a sunken rim of two pixels.
static void plate(Image* im, const panel_rect& room) {
  int x0 = room.x - 2, x1 = room.x + room.w + 1;
  int y0 = PANEL_HEIGHT - 1 - (room.y + room.h - 1) - 2, y1 = PANEL_HEIGHT - 1 - room.y + 2;
  rect(im, x0, y0, x1, y1, {16, 18, 20});
  bevel(im, x0, y0, x1, y1, 2, false);
}

static Image cockpit() {
  Image im = make_image(640, 113, grey(60));
  Rng rng = {0xc0c4917ULL};
  // Brushed metal: fine noise plus faint streaks along the rows.
  for (int y = 0; y < im.h; y++) {
    double streak = rng_range(&rng, -3, 3);
    for (int x = 0; x < im.w; x++) {
      double v = 56 + streak + rng_range(&rng, -4, 4) + 6.0 * (1.0 - y / 113.0);
      *at(&im, x, y) = {v, v + 1, v + 4};
    }
  }
  // The lip along the top edge of the console.
  for (int y = 0; y < 5; y++) rect(&im, 0, y, 639, y, grey(140 - 22 * y));
  rect(&im, 0, 5, 639, 6, grey(18));

  // Three raised panels.
  bevel(&im, 3, 9, 251, 110, 2, true);
  bevel(&im, 254, 7, 452, 111, 3, true);
  bevel(&im, 455, 9, 636, 110, 2, true);

  // Monitor: sunken frame round a dark screen with faint scan lines.
  rect(&im, 259, 8, 445, 110, grey(34));
  bevel(&im, 259, 8, 445, 110, 3, false);
  for (int y = 13; y <= 104; y++) rect(&im, 265, y, 439, y, y % 2 ? Rgb{7, 12, 8} : Rgb{10, 17, 11});
  // The caption bar the monitor's views keep out of, and its rule.
  int caption_top = PANEL_HEIGHT - 1 - (MONITOR_CAPTION.y + MONITOR_CAPTION.h - 1);
  int caption_bottom = PANEL_HEIGHT - 1 - MONITOR_CAPTION.y;
  rect(&im, 265, caption_top, 439, caption_bottom, {14, 22, 16});
  rect(&im, 265, caption_bottom + 1, 439, caption_bottom + 1, {26, 48, 30});
  bevel(&im, 262, 11, 442, 107, 2, false);

  // Scanner scopes, the rear one mirrored on the right.
  scope(&im, 38.5, 54.5, true);
  scope(&im, 603.5, 54.5, false);

  // The HUD's plates: the target's values above, the status lines below,
  // each the dark room of its lines plus a two-pixel sunken rim.
  plate(&im, HUD_ROOM[ROOM_TARGET]);
  plate(&im, HUD_ROOM[ROOM_STATUS]);
  // Two switches right of the target plate, a row of lamps between plates.
  for (int k = 0; k < 2; k++) {
    int x = 190 + 20 * k;
    rect(&im, x, 16, x + 12, 44, grey(26));
    bevel(&im, x, 16, x + 12, 44, 1, false);
    rect(&im, x + 4, k % 2 ? 19 : 29, x + 8, k % 2 ? 31 : 41, grey(150));
    bevel(&im, x + 4, k % 2 ? 19 : 29, x + 8, k % 2 ? 31 : 41, 1, true);
  }
  const Rgb lamps[6] = {{60, 200, 70}, {230, 170, 40}, {210, 40, 30}, {50, 90, 230}, {60, 200, 70}, {70, 70, 60}};
  for (int k = 0; k < 6; k++) lamp(&im, 132 + 17.5 * k, 58, lamps[k]);

  vents(&im, 72, 16, 112, 62, false);
  vents(&im, 234, 16, 249, 100, true);
  rect(&im, 14, 88, 63, 100, grey(72));
  bevel(&im, 14, 88, 63, 100, 1, true);
  for (int k = 0; k < 5; k++) rect(&im, 72 + 9 * k, 76, 78 + 9 * k, 100, grey(k % 2 ? 24 : 30));

  // Emblem slot of the player's side.
  rect(&im, 459, 27, 496, 69, grey(12));
  bevel(&im, 459, 27, 496, 69, 2, false);
  plate(&im, HUD_ROOM[ROOM_OWN_SHIP]);
  // Gauge slots and lamps above it, rivets below the emblem.
  for (int k = 0; k < 3; k++) {
    int x = 508 + 22 * k;
    rect(&im, x, 16, x + 14, 44, grey(20));
    bevel(&im, x, 16, x + 14, 44, 1, false);
    rect(&im, x + 3, 30 - 4 * k, x + 11, 42, k == 2 ? Rgb{200, 60, 40} : Rgb{70, 170, 80});
  }
  for (int k = 0; k < 3; k++) lamp(&im, 466 + 12 * k, 82, lamps[k * 2 + 1]);
  vents(&im, 461, 94, 495, 106, false);

  // Rivets along the lip, none on the metal columns before the seams.
  for (int x = 12; x < 640; x += 48)
    if (abs(x - (SEAM_MIDDLE - 1)) > 3 && abs(x - (SEAM_RIGHT - 1)) > 3) rivet(&im, x, 2.5);
  const int corners[3][4] = {{3, 9, 251, 110}, {254, 7, 452, 111}, {455, 9, 636, 110}};
  for (const auto& c : corners) {
    rivet(&im, c[0] + 5.5, c[1] + 5.5);
    rivet(&im, c[2] - 4.5, c[1] + 5.5);
    rivet(&im, c[0] + 5.5, c[3] - 4.5);
    rivet(&im, c[2] - 4.5, c[3] - 4.5);
  }
  return im;
}

// Emblems, 30 x 35, one per side: blue shield with silver wings for the
// player's side, a red claw diamond for the enemy, a yellow ringed planet
// for neutral objects.
static Image emblem(int logo) {
  Image im = make_image(30, 35, {10, 11, 16});
  bevel(&im, 0, 0, 29, 34, 1, true);
  if (logo == PICTURE_LOGO_PLAYER) {
    polygon(&im, {{4, 4, 0}, {26, 4, 0}, {26, 20, 0}, {15, 32, 0}, {4, 20, 0}}, {30, 70, 190});
    polygon(&im, {{6, 6, 0}, {24, 6, 0}, {24, 19, 0}, {15, 29, 0}, {6, 19, 0}}, {45, 100, 225});
    polygon(&im, {{15, 9, 0}, {23, 20, 0}, {19, 20, 0}, {15, 15, 0}}, {225, 230, 240});
    polygon(&im, {{15, 9, 0}, {15, 15, 0}, {11, 20, 0}, {7, 20, 0}}, {225, 230, 240});
    disc(&im, 15, 23.5, 2.2, {250, 250, 200});
  } else if (logo == PICTURE_LOGO_ENEMY) {
    polygon(&im, {{15, 2, 0}, {28, 17.5, 0}, {15, 33, 0}, {2, 17.5, 0}}, {200, 30, 25});
    polygon(&im, {{15, 7, 0}, {24, 17.5, 0}, {15, 28, 0}, {6, 17.5, 0}}, {110, 10, 10});
    for (int k = 0; k < 3; k++) {
      double x = 10.5 + 4.5 * k;
      polygon(&im, {{x - 1.2, 11, 0}, {x + 1.0, 11, 0}, {x + 2.2, 24, 0}, {x, 24, 0}}, {15, 5, 5});
    }
  } else {
    paint(&im, 0, 0, 29, 34,
          [](double x, double y) {
            double u = (x - 15) * cos(0.35) + (y - 17.5) * sin(0.35);
            double v = -(x - 15) * sin(0.35) + (y - 17.5) * cos(0.35);
            double e = u * u / (13.5 * 13.5) + v * v / (4.2 * 4.2);
            return e < 1.0 && e > 0.55;
          },
          {210, 200, 120});
    disc(&im, 15, 17.5, 8, {170, 150, 60});
    disc(&im, 13.5, 16, 4, {205, 190, 100});
    paint(&im, 0, 0, 29, 34,
          [](double x, double y) {
            double u = (x - 15) * cos(0.35) + (y - 17.5) * sin(0.35);
            double v = -(x - 15) * sin(0.35) + (y - 17.5) * cos(0.35);
            double e = u * u / (13.5 * 13.5) + v * v / (4.2 * 4.2);
            return e < 1.0 && e > 0.55 && v > 0;
          },
          {225, 215, 135});
  }
  return im;
}

// Monitor noise: grey snow with a slight per-row brightness roll.
static Image noise() {
  Image im = make_image(256, 256, grey(0));
  Rng rng = {0x7a05c4e11ULL};
  for (int y = 0; y < im.h; y++) {
    double roll = 0.75 + 0.25 * sin(y * 0.21) + rng_range(&rng, -0.1, 0.1);
    for (int x = 0; x < im.w; x++) *at(&im, x, y) = grey(fmin(255.0, rng_range(&rng, 0, 255) * roll));
  }
  return im;
}

bool write_pictures(const std::string& dir) {
  return write_file(dir + "/" + picture_files[PICTURE_COCKPIT], bmp_bytes(cockpit())) &&
         write_file(dir + "/" + picture_files[PICTURE_LOGO_PLAYER], bmp_bytes(emblem(PICTURE_LOGO_PLAYER))) &&
         write_file(dir + "/" + picture_files[PICTURE_LOGO_ENEMY], bmp_bytes(emblem(PICTURE_LOGO_ENEMY))) &&
         write_file(dir + "/" + picture_files[PICTURE_LOGO_NEUTRAL], bmp_bytes(emblem(PICTURE_LOGO_NEUTRAL))) &&
         write_file(dir + "/" + picture_files[PICTURE_RAUSCHEN], bmp_bytes(noise()));
}
