// Frame time of the full stereo frame of the start scenario, beside two
// floors measured in the same window and run: the same stereo frame with
// everything but the units' models (sky and stars in both eyes, shots,
// explosions, panel, scanner, monitor, HUD), and an empty frame (clear and
// flip only); and the same frame with one model swapped for a model right
// at the loader's drawing budget, in the shapes that cost drawing most.
// The scene is the same on every run: the warm-up passes step
// the clock by 16 ms each instead of reading the real timer, and the clock
// stands still while frames are timed.
// Needs an X display (Xvfb is fine); without one it says so and stops.
#include <benchmark/benchmark.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <allegro.h>
#include <alleggl.h>

#include "variablen.h"
#include "explode.h"
#include "font.h"
#include "frame.h"
#include "gfx.h"
#include "gameloop.h"
#include "inputINI.h"
#include "lists.h"
#include "scene.h"
#include "sound.h"
#include "weapons.h"
#include "world.h"

#include <fcntl.h>
#include <math.h>
#include <string>
#include <vector>

#include "threedo_file.h"
#include "loadworld.h"

namespace {

// The game's own start-up, up to the main loop, at 640 x 480.
bool start_game(void)
{
  if (chdir(PARALLAX_DATA_DIR) != 0) {
    fprintf(stderr, "frame_bench: no data directory %s\n", PARALLAX_DATA_DIR);
    return false;
  }
  if (allegro_init() != 0)
    return false;
  install_allegro_gl();
  install_keyboard();
  lese_ini("init.ini", &init);
  init.aufl_w = 640;
  init.aufl_h = 480;
  init_gfx();
  if (!init_3d_world()) {
    fprintf(stderr, "frame_bench: the models did not load\n");
    return false;
  }
  // No timer: the clock below is stepped by hand, so every run sees the
  // same world.
  load_bitmaps();
  init_explode();
  init_sinus10();
  init_lighting();
  init_stars();
  chrono = 1000;
  fcount = chrono;
  // A few passes of 16 ms give the camera, the lists and the headings; then
  // the player picks the enemy fighter so the target view is drawn too.
  for (int i = 0; i < 5; i++) {
    chrono += 16;
    game_pass();
  }
  unit[0].target = 1;
  calc_vorhalt(1);
  return true;
}

// Polygons one eye pass hands to OpenGL, one draw call each.
int polygons_per_eye(void)
{
  int n = 0;
  for (int k = 0; k < RL.u.anz; k++) {
    MODEL* m = &model[unit[RL.u.i[k]].model];
    for (int o = 0; o < m->obj_anz; o++)
      n += m->o3d[o].poly_anz;
  }
  return n;
}

void empty_frame(void)
{
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  allegro_gl_flip();
}

// The stereo frame with an empty visibility list: no unit's model is drawn
// in the view or in the front-view monitor; everything else is.
void frame_without_models(void)
{
  int visible = RL.u.anz;
  RL.u.anz = 0;
  render();
  RL.u.anz = visible;
}

// Frames are timed with the process's CPU time too: the software renderer
// draws on threads of its own.
void time_frames(benchmark::State& state, void (*frame)(void))
{
  for (auto _ : state)
    frame();
  glFinish();
  state.counters["units_drawn"] = frame == render ? RL.u.anz : 0;
  state.counters["polys_per_eye"] = frame == render ? polygons_per_eye() : 0;
}

// The screen at w x h, opened again (a new OpenGL context with the game's
// base state and lights) when the last benchmark left another size; the
// benchmarks run interleaved, so each says the size it measures.
void at_size(int w, int h)
{
  if (screen_width() == w && screen_height() == h)
    return;
  init.aufl_w = (short)w;
  init.aufl_h = (short)h;
  set_viewing_width(&init, init.mb);
  init_gfx();
  init_lighting();
}

void BM_ClearAndFlip(benchmark::State& state)
{
  at_size(640, 480);
  time_frames(state, empty_frame);
}
BENCHMARK(BM_ClearAndFlip)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

void BM_StereoFrameWithoutModels(benchmark::State& state)
{
  at_size(640, 480);
  time_frames(state, frame_without_models);
}
BENCHMARK(BM_StereoFrameWithoutModels)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

void BM_StereoFrame(benchmark::State& state)
{
  at_size(640, 480);
  time_frames(state, render);
}
BENCHMARK(BM_StereoFrame)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

// The same frame in larger windows: more pixels to fill, and the panel
// grown twice (1920 x 1080) and three times (2560 x 1440), blown up in
// memory before it goes to the screen.
void BM_StereoFrameAtSize(benchmark::State& state)
{
  at_size((int)state.range(0), (int)state.range(1));
  time_frames(state, render);
}
BENCHMARK(BM_StereoFrameAtSize)
    ->ArgNames({"w", "h"})
    ->Args({640, 480})
    ->Args({1920, 1080})
    ->Args({2560, 1440})
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMillisecond);

// --- the worst model the loader accepts ------------------------------------

// The loader's drawing budget: the corners of all polygons of one model, a
// polygon without corners counting one.
const int kBudget = 4096;

enum WorstShape { SINGLE_CORNERS, SCREEN_DISCS, NESTED_SHELLS };

// Octahedron shell s of n, 8 triangles: radius 95 to 100 units, smallest
// first, so that seen from outside every shell covers the one before.
void add_shell(WPart* p, int s, int n)
{
  double r = (95.0 + 5.0 * s / n) / 0.4;
  for (int face = 0; face < 8; face++) {
    int sx = face & 1 ? 1 : -1, sy = face & 2 ? 1 : -1, sz = face & 4 ? 1 : -1;
    int v = (int)p->verts.size();
    p->verts.push_back({fix(sx * r), 0, 0});
    p->verts.push_back({0, fix(sy * r), 0});
    p->verts.push_back({0, 0, fix(sz * r)});
    p->polys.push_back({80 + s % 16, {(int16_t)v, (int16_t)(v + 1), (int16_t)(v + 2)}});
  }
}

// Disc d of n: 127 corners, 5000 units across, its normal on a spiral
// over the sphere, so that some discs face the viewer from any side.
void add_disc(WPart* p, int d, int n)
{
  double z = 1.0 - 2.0 * (d + 0.5) / n, a = 2.399963 * d;
  double nx = sqrt(1 - z * z) * cos(a), ny = sqrt(1 - z * z) * sin(a), nz = z;
  double ul = sqrt(nx * nx + ny * ny);
  double ux = ul > 1e-6 ? -ny / ul : 1, uy = ul > 1e-6 ? nx / ul : 0;
  double vx = -nz * uy, vy = nz * ux, vz = nx * uy - ny * ux;
  WPoly pl = {80 + d % 16, {}};
  for (int c = 0; c < 127; c++) {
    double t = 2.0 * M_PI * c / 127.0, r = 2500.0 / 0.4;
    pl.idx.push_back((int16_t)p->verts.size());
    p->verts.push_back(
        {fix(r * (cos(t) * ux + sin(t) * vx)), fix(r * (cos(t) * uy + sin(t) * vy)), fix(r * sin(t) * vz)});
  }
  p->polys.push_back(pl);
}

// A model right at the budget: polygons of one corner (a draw call for
// every corner), discs of 127 corners (the most fill that few calls give),
// or nested shells of triangles (a third of the budget in polygons, each
// drawn over the last).  One part: the budget stays within its limits.
std::vector<WPart> worst_model(WorstShape shape)
{
  WPart p = part3do("worst");
  if (shape == SINGLE_CORNERS) {
    p.verts = {{0, 0, 0}};
    p.polys.assign(kBudget, WPoly{80, {0}});
  } else if (shape == SCREEN_DISCS) {
    for (int d = 0; d < kBudget / 127; d++)
      add_disc(&p, d, kBudget / 127);
  } else {
    for (int s = 0; s < kBudget / 24; s++)
      add_shell(&p, s, kBudget / 24);
  }
  return {p};
}

// The font at the budget: every glyph one quadrilateral but the colon,
// which the HUD shows most often (eleven times), holding the rest.
std::vector<WPart> worst_font(void)
{
  std::vector<WPart> parts;
  int heavy = font_glyph(':');
  for (int g = 0; g < 75; g++) {
    WPart p = part3do("g" + std::to_string(g), -1, g + 1 < 75 ? g + 1 : -1);
    p.verts = {{0, 0, 0}, {fix(3 / 0.4), 0, 0}, {fix(3 / 0.4), fix(5 / 0.4), 0}, {0, fix(5 / 0.4), 0}};
    p.polys.push_back({80, {0, 1, 2, 3}});
    parts.push_back(p);
  }
  int left = (kBudget - 4 * 75) / 4;
  for (int q = 0; q < left; q++)
    parts[heavy].polys.push_back({80, {0, 1, 2, 3}});
  return parts;
}

// Loads the model through the game's loader, its messages (the normals of
// one-corner polygons) kept off the benchmark's table.
bool load_quietly(const std::vector<WPart>& parts, MODEL* m)
{
  char path[] = "/tmp/parallax-worst-XXXXXX";
  int fd = mkstemp(path);
  if (fd < 0)
    return false;
  close(fd);
  bool saved = save_3do(write_3do(parts).bytes, path);
  fflush(stdout);
  int out = dup(1);
  int null = open("/dev/null", O_WRONLY);
  dup2(null, 1);
  close(null);
  int r = saved ? lese_3do(m, path) : -1;
  fflush(stdout);
  dup2(out, 1);
  close(out);
  unlink(path);
  return r == 0;
}

// The start scenario's frame with one of the game's models swapped for a
// model at the budget.  The third asteroid model stands for four asteroids,
// one of them 130 units ahead: the model drawn most often, and close.
void frame_with(benchmark::State& state, int slot, const std::vector<WPart>& parts)
{
  MODEL worst;
  if (!load_quietly(parts, &worst)) {
    state.SkipWithError("the loader refused the model at the budget");
    return;
  }
  MODEL kept = model[slot];
  worst.colmodel = kept.colmodel;
  model[slot] = worst;
  make_RL();
  for (auto _ : state)
    render();
  glFinish();
  state.counters["units_drawn"] = RL.u.anz;
  model[slot] = kept;
  make_RL();
  free_3do(&worst);
}

void BM_StereoFrameWorstModel(benchmark::State& state)
{
  at_size(640, 480);
  frame_with(state, (int)state.range(0), worst_model((WorstShape)state.range(1)));
}
BENCHMARK(BM_StereoFrameWorstModel)
    ->ArgNames({"slot", "shape"})
    ->ArgsProduct({{MODEL_ASTEROID3, MODEL_STATION}, {SINGLE_CORNERS, SCREEN_DISCS, NESTED_SHELLS}})
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMillisecond);

void BM_StereoFrameWorstFont(benchmark::State& state)
{
  at_size(640, 480);
  frame_with(state, MODEL_FONT, worst_font());
}
BENCHMARK(BM_StereoFrameWorstFont)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
  const char* display = getenv("DISPLAY");
  if (!display || !display[0]) {
    printf("frame_bench: DISPLAY is not set; start Xvfb and set DISPLAY to measure frames.\n");
    return 0;
  }
  // Mesa's software renderer rasterises on the drawing thread: the frame's
  // CPU time is then the whole of its work, and it does not depend on how
  // busy the other cores are (its helper threads made it scatter).  Set
  // LP_NUM_THREADS yourself to measure otherwise.
  setenv("LP_NUM_THREADS", "0", 0);
  benchmark::Initialize(&argc, argv);
  if (!start_game())
    return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
