// The game's menu icon: a delta-wing fighter in front of the station's ring,
// each drawn twice like the game's own picture, red for the left eye and
// cyan for the right, the fighter with the larger offset so it stands
// nearer. Written as RGBA PNG files in the sizes a desktop's icon theme
// asks for, icons/<N>x<N>/parallax.png under the data directory.
//
// The PNG is written by hand: stored (uncompressed) deflate blocks need
// nothing but the two checksums, and the files stay small at these sizes.
#include <math.h>
#include <stdio.h>

#include <filesystem>
#include <string>
#include <system_error>

#include "gen_common.h"

static const int ICON_SIZES[] = {32, 48, 64, 128};

struct Pt {
  double x, y;
};

// The fighter seen from above, nose up, in icon units (0..1, y down).
static const Pt FIGHTER[] = {{0.50, 0.15}, {0.80, 0.76}, {0.50, 0.63}, {0.20, 0.76}};

static bool in_polygon(const Pt* p, int n, double x, double y) {
  bool in = false;
  for (int i = 0, j = n - 1; i < n; j = i++) {
    if ((p[i].y > y) != (p[j].y > y) &&
        x < (p[j].x - p[i].x) * (y - p[i].y) / (p[j].y - p[i].y) + p[i].x)
      in = !in;
  }
  return in;
}

// The station's ring, seen at a slant: an elliptic band.
static bool in_ring(double x, double y) {
  double dx = (x - 0.5) / 0.36, dy = (y - 0.60) / 0.15;
  double r = sqrt(dx * dx + dy * dy);
  return r > 0.80 && r < 1.0;
}

// The rounded tile the picture sits on.
static bool in_tile(double x, double y) {
  const double m = 0.03, rad = 0.17;
  double cx = x < m + rad ? m + rad : (x > 1 - m - rad ? 1 - m - rad : x);
  double cy = y < m + rad ? m + rad : (y > 1 - m - rad ? 1 - m - rad : y);
  return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= rad * rad && x >= m && x <= 1 - m && y >= m &&
         y <= 1 - m;
}

// Fixed star field: a few specks on the dark tile.
static const Pt STARS[] = {{0.22, 0.22}, {0.78, 0.18}, {0.86, 0.46}, {0.14, 0.50},
                           {0.66, 0.88}, {0.32, 0.90}, {0.38, 0.30}};

static bool near_star(double x, double y) {
  for (const Pt& s : STARS)
    if ((x - s.x) * (x - s.x) + (y - s.y) * (y - s.y) < 0.018 * 0.018) return true;
  return false;
}

// One pixel's colour, averaged over 4 x 4 samples: RGBA 0..255.
static void shade(int size, int px, int py, uint8_t out[4]) {
  double r = 0, g = 0, b = 0, a = 0;
  for (int sy = 0; sy < 4; sy++) {
    for (int sx = 0; sx < 4; sx++) {
      double x = (px + (sx + 0.5) / 4) / size, y = (py + (sy + 0.5) / 4) / size;
      if (!in_tile(x, y)) continue;
      // Night-blue tile, a little lighter towards the bottom.
      double cr = 10 + 14 * y, cg = 12 + 14 * y, cb = 26 + 26 * y;
      if (near_star(x, y)) cr = cg = cb = 150;
      // Left-eye copies shifted left, right-eye copies right; light adds up.
      const double ring_shift = 0.018, ship_shift = 0.045;
      // The ring's far half (above its centre) passes behind the fighter.
      bool ship_l = in_polygon(FIGHTER, 4, x + ship_shift, y);
      bool ship_r = in_polygon(FIGHTER, 4, x - ship_shift, y);
      bool far = y < 0.60;
      if (in_ring(x + ring_shift, y) && !(far && ship_l)) cr += 150;
      if (in_ring(x - ring_shift, y) && !(far && ship_r)) cg += 95, cb += 150;
      if (ship_l) cr += 235;
      if (ship_r) cg += 190, cb += 245;
      r += cr > 255 ? 255 : cr;
      g += cg > 255 ? 255 : cg;
      b += cb > 255 ? 255 : cb;
      a += 255;
    }
  }
  // Colour weighted by coverage, so the tile's edge blends into any panel.
  if (a > 0) {
    double cover = a / 255;
    out[0] = (uint8_t)lround(r / cover);
    out[1] = (uint8_t)lround(g / cover);
    out[2] = (uint8_t)lround(b / cover);
  } else {
    out[0] = out[1] = out[2] = 0;
  }
  out[3] = (uint8_t)lround(a / 16);
}

static uint32_t crc32_of(const uint8_t* p, size_t n, uint32_t crc = 0) {
  crc = ~crc;
  for (size_t i = 0; i < n; i++) {
    crc ^= p[i];
    for (int k = 0; k < 8; k++) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
  }
  return ~crc;
}

static void put_be32(std::vector<uint8_t>* b, uint32_t v) {
  for (int s = 24; s >= 0; s -= 8) b->push_back((uint8_t)(v >> s));
}

static void put_chunk(std::vector<uint8_t>* png, const char type[4], const std::vector<uint8_t>& data) {
  put_be32(png, (uint32_t)data.size());
  size_t start = png->size();
  png->insert(png->end(), type, type + 4);
  png->insert(png->end(), data.begin(), data.end());
  put_be32(png, crc32_of(png->data() + start, png->size() - start));
}

// A zlib stream of stored deflate blocks.
static std::vector<uint8_t> zlib_stored(const std::vector<uint8_t>& raw) {
  std::vector<uint8_t> z = {0x78, 0x01};
  size_t at = 0;
  do {
    size_t len = raw.size() - at > 65535 ? 65535 : raw.size() - at;
    bool last = at + len == raw.size();
    z.push_back(last ? 1 : 0);
    z.push_back((uint8_t)(len & 0xff));
    z.push_back((uint8_t)(len >> 8));
    z.push_back((uint8_t)(~len & 0xff));
    z.push_back((uint8_t)((~len >> 8) & 0xff));
    z.insert(z.end(), raw.begin() + at, raw.begin() + at + len);
    at += len;
  } while (at < raw.size());
  uint32_t s1 = 1, s2 = 0;
  for (uint8_t c : raw) {
    s1 = (s1 + c) % 65521;
    s2 = (s2 + s1) % 65521;
  }
  put_be32(&z, (s2 << 16) | s1);
  return z;
}

static std::vector<uint8_t> icon_png(int size) {
  std::vector<uint8_t> raw;
  raw.reserve((size_t)size * (size * 4 + 1));
  for (int y = 0; y < size; y++) {
    raw.push_back(0);  // no row filter
    for (int x = 0; x < size; x++) {
      uint8_t px[4];
      shade(size, x, y, px);
      raw.insert(raw.end(), px, px + 4);
    }
  }
  std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  std::vector<uint8_t> ihdr;
  put_be32(&ihdr, (uint32_t)size);
  put_be32(&ihdr, (uint32_t)size);
  ihdr.insert(ihdr.end(), {8, 6, 0, 0, 0});  // 8 bits, RGBA, deflate, no filter, no interlace
  put_chunk(&png, "IHDR", ihdr);
  put_chunk(&png, "IDAT", zlib_stored(raw));
  put_chunk(&png, "IEND", {});
  return png;
}

bool write_icons(const std::string& dir) {
  for (int size : ICON_SIZES) {
    std::string sub = dir + "/icons/" + std::to_string(size) + "x" + std::to_string(size);
    std::error_code ec;
    std::filesystem::create_directories(sub, ec);
    if (ec) {
      fprintf(stderr, "cannot create %s: %s\n", sub.c_str(), ec.message().c_str());
      return false;
    }
    if (!write_file(sub + "/parallax.png", icon_png(size))) return false;
  }
  return true;
}
