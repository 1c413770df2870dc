// Frame time of the full stereo frame of the start scenario against an
// empty frame (clear and flip only) in the same window and the same run.
// Needs an X display (Xvfb is fine); without one it says so and stops.
#include <benchmark/benchmark.h>
#include <chrono>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <allegro.h>
#include <alleggl.h>

#include "variablen.h"
#include "explode.h"
#include "frame.h"
#include "gameloop.h"
#include "inputINI.h"
#include "scene.h"
#include "sound.h"
#include "weapons.h"
#include "world.h"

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
  install_int(the_timer, 1);
  load_bitmaps();
  init_explode();
  init_sinus10();
  init_lighting();
  init_stars();
  fcount = chrono;
  // A few passes give the camera, the lists and the headings; then the
  // player picks the enemy fighter so the target view is drawn too.
  for (int i = 0; i < 5; i++)
    game_pass();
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

double seconds_per_frame(void (*frame)(void), int n)
{
  auto t0 = std::chrono::steady_clock::now();
  for (int i = 0; i < n; i++)
    frame();
  glFinish();
  auto t1 = std::chrono::steady_clock::now();
  return std::chrono::duration<double>(t1 - t0).count() / n;
}

void BM_EmptyFrame(benchmark::State& state)
{
  for (auto _ : state)
    empty_frame();
  glFinish();
}
BENCHMARK(BM_EmptyFrame)->Iterations(300)->Unit(benchmark::kMillisecond);

void BM_StereoFrame(benchmark::State& state)
{
  // Reference measured right here, so both numbers share the machine state.
  double empty = seconds_per_frame(empty_frame, 100);
  for (auto _ : state)
    render();
  glFinish();
  double full = seconds_per_frame(render, 100);
  state.counters["empty_ms"] = empty * 1000.0;
  state.counters["frame_ms"] = full * 1000.0;
  state.counters["ratio"] = full / empty;
  state.counters["fps"] = 1.0 / full;
  state.counters["units_drawn"] = RL.u.anz;
  state.counters["polys_per_eye"] = polygons_per_eye();
}
BENCHMARK(BM_StereoFrame)->Iterations(300)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
  const char* display = getenv("DISPLAY");
  if (!display || !display[0]) {
    printf("frame_bench: DISPLAY is not set; start Xvfb and set DISPLAY to measure frames.\n");
    return 0;
  }
  benchmark::Initialize(&argc, argv);
  if (!start_game())
    return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
