// Frame time of the full stereo frame of the start scenario, beside two
// floors measured in the same window and run: the same stereo frame with
// everything but the units' models (sky and stars in both eyes, shots,
// explosions, panel, scanner, monitor, HUD), and an empty frame (clear and
// flip only).  The scene is the same on every run: the warm-up passes step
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

void BM_ClearAndFlip(benchmark::State& state)
{
  time_frames(state, empty_frame);
}
BENCHMARK(BM_ClearAndFlip)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

void BM_StereoFrameWithoutModels(benchmark::State& state)
{
  time_frames(state, frame_without_models);
}
BENCHMARK(BM_StereoFrameWithoutModels)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

void BM_StereoFrame(benchmark::State& state)
{
  time_frames(state, render);
}
BENCHMARK(BM_StereoFrame)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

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
