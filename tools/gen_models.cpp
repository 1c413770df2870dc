// The ships, missile, station, asteroids, laser bolt and collision shapes.
// All sizes are world units (the game scales file units by 0.4); noses point
// along −z, y is up, the left side is −x.
#include <math.h>
#include <stdio.h>

#include "gen_shapes.h"
#include "../core/datafiles.h"

bool write_fonts(const std::string& dir);  // gen_font.cpp

static bool save_model(const std::string& dir, const char* file, const GenModel& m,
                       bool closed, bool tris_only) {
  std::vector<uint8_t> bytes;
  if (!check_model(file, m, closed, tris_only) || !encode_3do(m, &bytes)) return false;
  return write_file(dir + "/" + file, bytes);
}

static Vec3 P(double x, double y, double z) { return {x, y, z}; }

// How far the guns of the player's ship and the enemy fighter sit off the
// centre line. The fighters' spheres have radii of 5.05 and more: a shot
// along a nose aimed at a fighter's centre passes within 2.05 of it.
static const double GUN_OFFSET = 2.0;

// Hexagonal ring: corners left/right at ±w, top and bottom edges ±h.
static LoftRing hex(double w, double h, double z, double yoff = 0) {
  LoftRing r;
  r.pts = {P(w, yoff, z), P(w / 2, yoff + h, z), P(-w / 2, yoff + h, z),
           P(-w, yoff, z), P(-w / 2, yoff - h, z), P(w / 2, yoff - h, z)};
  return r;
}

// Diamond ring: corners at ±w on x and ±h on y.
static LoftRing diamond(double w, double h, double z) {
  LoftRing r;
  r.pts = {P(w, 0, z), P(0, h, z), P(-w, 0, z), P(0, -h, z)};
  return r;
}

// Both wings of a pair: the piece given is the left one (−x).
static void add_mirrored(GenPart* part, GenPart left) {
  append_piece(part, left);
  mirror_x(&left);
  append_piece(part, left);
}

// A nozzle: short ring with a bright glowing back face.
static GenPart nozzle(const LoftRing& front, const LoftRing& back) {
  GenPart n = loft({front, back}, nullptr, nullptr, false);
  shade(&n, 3, 7);
  n.polys.back().color = entry_color(15);  // the back cap
  return n;
}

// ---------------------------------------------------------------------------
// The player's ship: a slim hexagonal fuselage, swept wings with the laser
// cannons near their roots, a tail fin, a canopy (the camera part), two
// missile pylons and a hexagonal engine nozzle.
static GenModel vantor_ship() {
  GenModel m;
  int root = add_part(&m, "hull", -1, P(0, 0, 0));
  Vec3 nose = P(0, -0.1, -6.0);
  GenPart body = loft({hex(0.7, 0.45, -4.0), hex(1.3, 0.8, -1.5, 0.1), hex(1.5, 0.85, 2.0, 0.1),
                       hex(1.1, 0.65, 4.0)},
                      &nose, nullptr, false);
  shade(&body, 6, 13);
  append_piece(&m.parts[root], body);
  GenPart wing = prism({P(-1.2, -1.0, 0), P(-5.0, 1.8, 0), P(-5.0, 3.2, 0), P(-1.2, 3.2, 0)}, 1,
                       -0.225, 0.025);
  shade(&wing, 4, 11);
  add_mirrored(&m.parts[root], wing);
  GenPart fin = prism({P(0.7, 1.8, 0), P(2.0, 3.6, 0), P(2.0, 4.4, 0), P(0.6, 4.0, 0)}, 0, -0.1, 0.1);
  shade(&fin, 5, 12);
  append_piece(&m.parts[root], fin);

  int cam = add_part(&m, "camera", root, P(0, 0.95, -1.6));
  Vec3 cf = P(0, -0.2, -1.3), cb = P(0, -0.2, 1.4);
  LoftRing c0, c1;
  c0.pts = {P(0.45, -0.2, -0.3), P(0.25, 0.25, -0.3), P(-0.25, 0.25, -0.3), P(-0.45, -0.2, -0.3)};
  c1.pts = {P(0.4, -0.2, 0.8), P(0.22, 0.22, 0.8), P(-0.22, 0.22, 0.8), P(-0.4, -0.2, 0.8)};
  GenPart canopy = loft({c0, c1}, &cf, &cb, false);
  shade(&canopy, 11, 15);
  append_piece(&m.parts[cam], canopy);

  // Laser cannons: the emitter origin is the muzzle, the barrel runs back.
  // A shot flies parallel to the nose from its muzzle, so the muzzles sit
  // close to the centre line: with the nose on a fighter the shots pass
  // well inside its sphere (within half the smallest fighter's radius).
  int le = add_part(&m, "lemit", root, P(-GUN_OFFSET, -0.1, -1.2));
  GenPart barrel = box(P(-0.13, -0.13, 0.0), P(0.13, 0.13, 2.6));
  shade(&barrel, 7, 12);
  append_piece(&m.parts[le], barrel);
  int re = add_part(&m, "remit", root, P(GUN_OFFSET, -0.1, -1.2));
  append_piece(&m.parts[re], barrel);

  int en = add_part(&m, "engine", root, P(0, 0, 4.0));
  append_piece(&m.parts[en], nozzle(hex(1.0, 0.55, 0.0), hex(0.85, 0.45, 0.7)));

  GenPart pylon = box(P(-0.15, 0.0, -0.6), P(0.15, 0.22, 0.6));
  shade(&pylon, 3, 8);
  GenPart warhead = loft({ring_ellipse(4, 0.14, 0.14, -0.5, -0.05, M_PI / 4),
                          ring_ellipse(4, 0.14, 0.14, 0.5, -0.05, M_PI / 4)},
                         nullptr, nullptr, false);
  shade(&warhead, 9, 13);
  int m1 = add_part(&m, "mounting01", root, P(-2.2, -0.45, 1.0));
  append_piece(&m.parts[m1], pylon);
  append_piece(&m.parts[m1], warhead);
  int m2 = add_part(&m, "mounting02", root, P(2.2, -0.45, 1.0));
  append_piece(&m.parts[m2], pylon);
  append_piece(&m.parts[m2], warhead);
  return m;
}

static GenModel vantor_collision() {
  GenModel m;
  int root = add_part(&m, "vantor_col", -1, P(0, 0, 0));
  Vec3 nose = P(0, 0, -6.0);
  GenPart s = loft({hex(1.4, 0.85, -2.0), hex(5.2, 0.7, 1.6), hex(5.2, 0.7, 3.2), hex(1.3, 0.7, 4.6)},
                   &nose, nullptr, true);
  paint(&s, 8);
  append_piece(&m.parts[root], s);
  return m;
}

// ---------------------------------------------------------------------------
// Enemy fighter: an octagonal pod with forward-swept wings, claw plates at
// the wing tips and gun pods slung under the wings' inner halves.
static GenModel kelpa_enemy() {
  GenModel m;
  int root = add_part(&m, "hull", -1, P(0, 0, 0));
  Vec3 nose = P(0, 0, -4.5), tail = P(0, 0, 4.1);
  const double ph = M_PI / 8;
  GenPart pod = loft({ring_ellipse(8, 0.8, 0.8, -3.0, 0, ph), ring_ellipse(8, 1.3, 1.2, 0.0, 0, ph),
                      ring_ellipse(8, 1.2, 1.1, 2.5, 0, ph), ring_ellipse(8, 0.8, 0.8, 3.5, 0, ph)},
                     &nose, &tail, false);
  shade(&pod, 5, 13);
  append_piece(&m.parts[root], pod);
  GenPart wing = prism({P(-1.0, -0.5, 0), P(-4.8, -2.6, 0), P(-4.8, -1.2, 0), P(-1.0, 2.8, 0)}, 1,
                       -0.15, 0.15);
  shade(&wing, 3, 10);
  add_mirrored(&m.parts[root], wing);
  GenPart claw = prism({P(0.6, -2.6, 0), P(1.1, -0.4, 0), P(-1.3, -0.4, 0), P(-0.9, -2.0, 0)}, 0,
                       -5.05, -4.8);
  shade(&claw, 6, 14);
  add_mirrored(&m.parts[root], claw);

  // The gun parts sit at z = 0 on their mounts (the barrel is drawn forward
  // of it), so the recoil, which moves a gun part's z offset towards -1 and
  // back to 0, swings about the modelled place.
  GenPart gun = box(P(-0.16, -0.16, -2.7), P(0.16, 0.16, -0.3));
  shade(&gun, 8, 13);
  // They hang under the wings' inner halves, close to the centre line, as
  // on the player's ship.
  int lg = add_part(&m, "lgun", root, P(-GUN_OFFSET, -0.45, 0));
  append_piece(&m.parts[lg], gun);
  int rg = add_part(&m, "rgun", root, P(GUN_OFFSET, -0.45, 0));
  append_piece(&m.parts[rg], gun);
  GenPart spark = box(P(-0.06, -0.06, -0.1), P(0.06, 0.06, 0.1));
  paint(&spark, 15);
  int le = add_part(&m, "lemit", root, P(-GUN_OFFSET, -0.45, -2.8));
  append_piece(&m.parts[le], spark);
  int re = add_part(&m, "remit", root, P(GUN_OFFSET, -0.45, -2.8));
  append_piece(&m.parts[re], spark);
  int en = add_part(&m, "engine", root, P(0, 0, 3.6));
  append_piece(&m.parts[en], nozzle(ring_ellipse(8, 0.75, 0.75, 0.0, 0, ph),
                                    ring_ellipse(8, 0.6, 0.6, 0.6, 0, ph)));
  return m;
}

static GenModel kelpa_enemy_collision() {
  GenModel m;
  int root = add_part(&m, "kelpa1_col", -1, P(0, 0, 0));
  Vec3 nose = P(0, 0, -4.5);
  GenPart s = loft({hex(5.1, 1.3, -2.6), hex(5.1, 1.3, -0.8), hex(1.5, 1.2, 2.8), hex(0.9, 0.8, 4.2)},
                   &nose, nullptr, true);
  paint(&s, 8);
  append_piece(&m.parts[root], s);
  return m;
}

// ---------------------------------------------------------------------------
// Friendly fighter: a delta wing on a diamond fuselage with twin tail fins
// and the guns under the wing roots.
static GenModel kelpa_friend() {
  GenModel m;
  int root = add_part(&m, "hull", -1, P(0, 0, 0));
  Vec3 nose = P(0, 0, -6.0);
  GenPart body = loft({diamond(0.9, 0.7, -2.0), diamond(1.1, 0.8, 3.0), diamond(0.8, 0.6, 4.5)},
                      &nose, nullptr, false);
  shade(&body, 6, 14);
  append_piece(&m.parts[root], body);
  GenPart delta = prism({P(0, -3.0, 0), P(-4.5, 3.5, 0), P(4.5, 3.5, 0)}, 1, -0.15, 0.1);
  shade(&delta, 4, 11);
  append_piece(&m.parts[root], delta);
  GenPart fin = prism({P(0.5, 1.5, 0), P(0.5, 3.5, 0), P(2.0, 4.0, 0), P(2.0, 3.2, 0)}, 0, -1.28, -1.12);
  shade(&fin, 7, 13);
  add_mirrored(&m.parts[root], fin);

  // Gun parts at z = 0 on their mounts, as on the enemy fighter, and as
  // close to the centre line (1.83 off it).
  GenPart gun = box(P(-0.15, -0.15, -1.8), P(0.15, 0.15, 0.8));
  shade(&gun, 8, 13);
  int lg = add_part(&m, "lgun", root, P(-1.8, -0.32, 0));
  append_piece(&m.parts[lg], gun);
  int rg = add_part(&m, "rgun", root, P(1.8, -0.32, 0));
  append_piece(&m.parts[rg], gun);
  GenPart spark = box(P(-0.06, -0.06, -0.1), P(0.06, 0.06, 0.1));
  paint(&spark, 15);
  int le = add_part(&m, "lemit", root, P(-1.8, -0.32, -1.9));
  append_piece(&m.parts[le], spark);
  int re = add_part(&m, "remit", root, P(1.8, -0.32, -1.9));
  append_piece(&m.parts[re], spark);
  int en = add_part(&m, "engine", root, P(0, 0, 4.5));
  append_piece(&m.parts[en], nozzle(diamond(0.75, 0.55, 0.0), diamond(0.6, 0.45, 0.5)));
  return m;
}

static GenModel kelpa_friend_collision() {
  GenModel m;
  int root = add_part(&m, "kelpa2_col", -1, P(0, 0, 0));
  Vec3 nose = P(0, 0, -6.0);
  GenPart s = loft({hex(2.0, 0.8, -1.0), hex(4.6, 0.8, 3.5), hex(1.0, 0.6, 5.0)}, &nose, nullptr, true);
  paint(&s, 8);
  append_piece(&m.parts[root], s);
  return m;
}

// ---------------------------------------------------------------------------
// Missile: a slim octagonal body with a pointed nose and four tail fins.
static GenModel missile() {
  GenModel m;
  int root = add_part(&m, "body", -1, P(0, 0, 0));
  Vec3 nose = P(0, 0, -1.3);
  const double ph = M_PI / 8;
  GenPart body = loft({ring_ellipse(8, 0.16, 0.16, -0.9, 0, ph), ring_ellipse(8, 0.16, 0.16, 0.95, 0, ph)},
                      &nose, nullptr, false);
  shade(&body, 8, 14);
  for (size_t k = body.polys.size() - 9; k < body.polys.size() - 1; k++)
    body.polys[k].color = entry_color(15);  // the bright warhead cone
  append_piece(&m.parts[root], body);
  for (int k = 0; k < 4; k++) {
    GenPart fin = prism({P(0.12, 0.35, 0), P(0.45, 0.7, 0), P(0.45, 0.95, 0), P(0.12, 0.95, 0)}, 1,
                        -0.025, 0.025);
    rotate_z(&fin, M_PI / 4 + k * M_PI / 2);
    shade(&fin, 4, 9);
    append_piece(&m.parts[root], fin);
  }
  int en = add_part(&m, "engine", root, P(0, 0, 0.95));
  append_piece(&m.parts[en], nozzle(ring_ellipse(8, 0.13, 0.13, 0.0, 0, ph),
                                    ring_ellipse(8, 0.11, 0.11, 0.12, 0, ph)));
  return m;
}

static GenModel missile_collision() {
  GenModel m;
  int root = add_part(&m, "missile_col", -1, P(0, 0, 0));
  Vec3 nose = P(0, 0, -1.3);
  GenPart s = loft({diamond(0.22, 0.22, -0.9), diamond(0.22, 0.22, 0.35), diamond(0.45, 0.45, 0.95)},
                   &nose, nullptr, true);
  rotate_z(&s, M_PI / 4);
  paint(&s, 8);
  append_piece(&m.parts[root], s);
  return m;
}

// ---------------------------------------------------------------------------
// Station: a sixteen-sided ring turning about z, with an open tunnel along
// the axis into its centre, lit docking-bay frames at both mouths, habitat
// pods on the rim and two antenna masts.
static const double STATION_TUNNEL = 30.0;

static GenModel station() {
  GenModel m;
  int root = add_part(&m, "hull", -1, P(0, 0, 0));
  std::vector<Vec3> section = {P(STATION_TUNNEL, -22, 0), P(45, -30, 0), P(75, -30, 0),
                               P(88, -12, 0), P(88, 12, 0), P(75, 30, 0),
                               P(45, 30, 0), P(STATION_TUNNEL, 22, 0)};
  GenPart ring = revolve_ring(section, 16, false);
  shade(&ring, 4, 11);
  // Tunnel wall: alternating light bands so the way in reads at a glance.
  for (int j = 0; j < 16; j++) ring.polys[j * 8 + 7].color = entry_color(j % 2 ? 13 : 6);
  append_piece(&m.parts[root], ring);

  for (int side = -1; side <= 1; side += 2) {
    // Docking-bay frame: four beams round the mouth, outside the tunnel.
    double z0 = side * 22.0, z1 = side * 28.0;
    double zl = z0 < z1 ? z0 : z1, zh = z0 < z1 ? z1 : z0;
    GenPart beams[4] = {box(P(-40, 31, zl), P(40, 37, zh)), box(P(-40, -37, zl), P(40, -31, zh)),
                        box(P(31, -31, zl), P(37, 31, zh)), box(P(-37, -31, zl), P(-31, 31, zh))};
    for (GenPart& b : beams) {
      shade(&b, 9, 14);
      append_piece(&m.parts[root], b);
    }
    // Bay lights on the ring face.
    for (int k = 0; k < 8; k++) {
      double a = M_PI / 8 + k * M_PI / 4;
      GenPart lamp = box(P(-2, -2, side > 0 ? 29.5 : -32), P(2, 2, side > 0 ? 32 : -29.5));
      translate(&lamp, P(60 * cos(a), 60 * sin(a), 0));
      paint(&lamp, k % 2 ? 15 : 12);
      append_piece(&m.parts[root], lamp);
    }
  }
  for (int k = 0; k < 4; k++) {
    GenPart pod = box(P(86, -9, -18), P(97, 9, 18));
    shade(&pod, 5, 12);
    rotate_z(&pod, M_PI / 4 + k * M_PI / 2);
    append_piece(&m.parts[root], pod);
  }
  for (int k = 0; k < 2; k++) {
    GenPart mast = box(P(86, -1.5, -1.5), P(112, 1.5, 1.5));
    shade(&mast, 8, 12);
    GenPart tip = box(P(110, -3, -3), P(114, 3, 3));
    paint(&tip, 15);
    rotate_z(&mast, k * M_PI);
    rotate_z(&tip, k * M_PI);
    append_piece(&m.parts[root], mast);
    append_piece(&m.parts[root], tip);
  }
  return m;
}

static GenModel station_collision() {
  GenModel m;
  int root = add_part(&m, "station_col", -1, P(0, 0, 0));
  std::vector<Vec3> section = {P(STATION_TUNNEL, -30, 0), P(90, -30, 0), P(90, 30, 0),
                               P(STATION_TUNNEL, 30, 0)};
  GenPart s = revolve_ring(section, 12, true);
  paint(&s, 8);
  append_piece(&m.parts[root], s);
  return m;
}

// ---------------------------------------------------------------------------
// Asteroids: icospheres pushed in and out by a few smooth bumps. They serve
// as their own collision shapes, so they are closed triangle shells.
static int midpoint(std::vector<Vec3>* v, std::vector<std::pair<long, int>>* cache, int a, int b) {
  long key = a < b ? (long)a * 100000 + b : (long)b * 100000 + a;
  for (const auto& e : *cache)
    if (e.first == key) return e.second;
  v->push_back(v_norm(v_scale(v_add((*v)[a], (*v)[b]), 0.5)));
  cache->push_back({key, (int)v->size() - 1});
  return (int)v->size() - 1;
}

static GenModel asteroid(const char* name, double radius, uint64_t seed) {
  const double t = (1.0 + sqrt(5.0)) / 2.0;
  std::vector<Vec3> v = {P(-1, t, 0), P(1, t, 0), P(-1, -t, 0), P(1, -t, 0),
                         P(0, -1, t), P(0, 1, t), P(0, -1, -t), P(0, 1, -t),
                         P(t, 0, -1), P(t, 0, 1), P(-t, 0, -1), P(-t, 0, 1)};
  for (Vec3& p : v) p = v_norm(p);
  std::vector<std::vector<int>> f = {{0, 11, 5}, {0, 5, 1}, {0, 1, 7}, {0, 7, 10}, {0, 10, 11},
                                     {1, 5, 9}, {5, 11, 4}, {11, 10, 2}, {10, 7, 6}, {7, 1, 8},
                                     {3, 9, 4}, {3, 4, 2}, {3, 2, 6}, {3, 6, 8}, {3, 8, 9},
                                     {4, 9, 5}, {2, 4, 11}, {6, 2, 10}, {8, 6, 7}, {9, 8, 1}};
  for (int level = 0; level < 2; level++) {
    std::vector<std::pair<long, int>> cache;
    std::vector<std::vector<int>> g;
    for (const auto& tri : f) {
      int a = midpoint(&v, &cache, tri[0], tri[1]);
      int b = midpoint(&v, &cache, tri[1], tri[2]);
      int c = midpoint(&v, &cache, tri[2], tri[0]);
      g.push_back({tri[0], a, c});
      g.push_back({tri[1], b, a});
      g.push_back({tri[2], c, b});
      g.push_back({a, b, c});
    }
    f = g;
  }
  Rng rng = {seed};
  Vec3 dirs[7];
  double amp[7], width[7];
  for (int k = 0; k < 7; k++) {
    // One draw per statement: the order of a call's arguments is the
    // compiler's choice, and the shapes must not depend on the compiler.
    double z = rng_range(&rng, -1, 1);
    double y = rng_range(&rng, -1, 1);
    double x = rng_range(&rng, -1, 1);
    dirs[k] = v_norm(P(x, y, z));
    amp[k] = rng_range(&rng, -0.22, 0.18);
    width[k] = rng_range(&rng, 2.0, 5.0);
  }
  double squash = rng_range(&rng, 0.75, 0.9);
  GenModel m;
  int root = add_part(&m, name, -1, P(0, 0, 0));
  GenPart& p = m.parts[root];
  for (const Vec3& d : v) {
    double r = 1.0 + 0.03 * (rng_unit(&rng) - 0.5);
    for (int k = 0; k < 7; k++) r += amp[k] * exp(-width[k] * (1.0 - v_dot(d, dirs[k])));
    p.verts.push_back(P(d.x * radius * r, d.y * radius * r * squash, d.z * radius * r));
  }
  for (const auto& tri : f) p.polys.push_back({entry_color(6), tri});
  shade(&p, 2, 9);
  for (GenPoly& q : p.polys) {  // a few darker patches break up the shading
    if (rng_unit(&rng) < 0.15) q.color = entry_color(2 + (int)(rng_unit(&rng) * 3));
  }
  return m;
}

// ---------------------------------------------------------------------------
// Laser bolt: a thin double-pointed diamond along z, brightest facets first.
static GenModel laser_bolt() {
  GenModel m;
  int root = add_part(&m, "bolt", -1, P(0, 0, 0));
  Vec3 front = P(0, 0, -1.8), back = P(0, 0, 1.8);
  GenPart s = loft({diamond(0.12, 0.12, -1.2), diamond(0.12, 0.12, 1.2)}, &front, &back, false);
  paint(&s, 14);
  for (size_t k = 4; k < 8; k++) s.polys[k].color = entry_color(15);  // the front point
  append_piece(&m.parts[root], s);
  return m;
}

bool write_models(const std::string& dir) {
  struct Entry {
    const char* file;
    GenModel model;
    bool closed, tris;
  };
  std::vector<Entry> all = {
      {model_files[MODEL_PLAYER_SHIP], vantor_ship(), true, false},
      {model_files[MODEL_PLAYER_SHIP_COL], vantor_collision(), true, true},
      {model_files[MODEL_ENEMY_FIGHTER], kelpa_enemy(), true, false},
      {model_files[MODEL_ENEMY_FIGHTER_COL], kelpa_enemy_collision(), true, true},
      {model_files[MODEL_FRIEND_FIGHTER], kelpa_friend(), true, false},
      {model_files[MODEL_FRIEND_FIGHTER_COL], kelpa_friend_collision(), true, true},
      {model_files[MODEL_MISSILE], missile(), true, false},
      {model_files[MODEL_MISSILE_COL], missile_collision(), true, true},
      {model_files[MODEL_STATION], station(), true, false},
      {model_files[MODEL_STATION_COL], station_collision(), true, true},
      {model_files[MODEL_ASTEROID1], asteroid("asteroid01", 12.0, 0x5eed0001ULL), true, true},
      {model_files[MODEL_ASTEROID2], asteroid("asteroid02", 17.0, 0x5eed0002ULL), true, true},
      {model_files[MODEL_ASTEROID3], asteroid("asteroid03", 24.0, 0x5eed0003ULL), true, true},
      {model_files[MODEL_SHOT], laser_bolt(), true, false},
  };
  for (const Entry& e : all) {
    if (!save_model(dir, e.file, e.model, e.closed, e.tris)) return false;
  }
  return write_fonts(dir);
}
