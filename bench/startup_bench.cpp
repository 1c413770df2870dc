// Start-up cost, each row for what it measures: reading the sixteen model
// files, building the eight collision meshes, and the whole start of the real
// game binary, from exec to the first frame of the scene on the screen.
#include <benchmark/benchmark.h>

#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <chrono>
#include <set>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "variablen.h"
#include "coldet.h"
#include "input3DO.h"

namespace {

const int kMeshSource[8] = {MODEL_ENEMY_FIGHTER_COL, MODEL_ASTEROID1,   MODEL_ASTEROID2,
                            MODEL_STATION_COL,       MODEL_ASTEROID3,   MODEL_PLAYER_SHIP_COL,
                            MODEL_MISSILE_COL,       MODEL_FRIEND_FIGHTER_COL};

void BM_ReadSixteenModelFiles(benchmark::State& state)
{
  MODEL m[MODEL_COUNT];
  for (auto _ : state) {
    for (int i = 0; i < MODEL_COUNT; i++)
      if (lese_3do(&m[i], model_files[i]) != 0)
        state.SkipWithError("model missing");
    state.PauseTiming();
    for (int i = 0; i < MODEL_COUNT; i++)
      free_3do(&m[i]);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_ReadSixteenModelFiles)->Unit(benchmark::kMicrosecond);

void BM_BuildEightCollisionMeshes(benchmark::State& state)
{
  MODEL m[MODEL_COUNT];
  for (int i = 0; i < MODEL_COUNT; i++)
    lese_3do(&m[i], model_files[i]);
  for (auto _ : state) {
    CollisionModel3D* mesh[8];
    for (int k = 0; k < 8; k++) {
      O3D* root = &m[kMeshSource[k]].o3d[0];
      mesh[k] = newCollisionModel3D(false);
      for (int p = 0; p < root->poly_anz; p++) {
        POLY* poly = &root->poly[p];
        if (poly->ind_anz >= 3)
          mesh[k]->addTriangle(&root->vert[poly->i[0]].x, &root->vert[poly->i[1]].x,
                               &root->vert[poly->i[2]].x);
      }
      mesh[k]->finalize();
    }
    state.PauseTiming();
    for (int k = 0; k < 8; k++)
      delete mesh[k];
    state.ResumeTiming();
  }
  for (int i = 0; i < MODEL_COUNT; i++)
    free_3do(&m[i]);
}
BENCHMARK(BM_BuildEightCollisionMeshes)->Unit(benchmark::kMicrosecond);

// --- the real binary, watched from outside ----------------------------------

// A start that shows nothing within this long has failed.
const double kGiveUp = 300.0;

int ignore_x_errors(Display*, XErrorEvent*)
{
  return 0;  // the game's window may go away between two requests
}

// Allegro names its own small window after set_window_title ("Parallax")
// and the OpenGL window after the program ("parallax").
bool is_game_window(Display* d, Window w)
{
  char* name = NULL;
  bool game = XFetchName(d, w, &name) && name && strcasecmp(name, "parallax") == 0;
  if (name)
    XFree(name);
  return game;
}

// The game's largest viewable window below `top` (two levels: without a
// window manager it is a child of the root), or 0: the OpenGL screen.
Window find_game_window(Display* d, Window top, int depth, int* area)
{
  Window root, parent, *kids = NULL, found = 0;
  unsigned int n = 0;
  if (!XQueryTree(d, top, &root, &parent, &kids, &n))
    return 0;
  for (unsigned int i = 0; i < n; i++) {
    XWindowAttributes a;
    if (is_game_window(d, kids[i]) && XGetWindowAttributes(d, kids[i], &a) &&
        a.map_state == IsViewable && a.width * a.height > *area) {
      *area = a.width * a.height;
      found = kids[i];
    }
    if (depth > 0) {
      Window below = find_game_window(d, kids[i], depth - 1, area);
      if (below)
        found = below;
    }
  }
  if (kids)
    XFree(kids);
  return found;
}

// One colour channel of a pixel, 0..255.
int channel(unsigned long pixel, unsigned long mask)
{
  if (!mask)
    return 0;
  while (!(mask & 1)) {
    mask >>= 1;
    pixel >>= 1;
  }
  return (int)((pixel & mask) * 255 / mask);
}

// True once the 3D view shows a drawn frame.  The OpenGL window stays black
// until the first frame is flipped; that frame fills the whole view (the
// clear colour, the sky, the units), so most of a few rows across the view
// being lit means the first whole frame, scene and panel, is on the screen.
bool frame_on_screen(Display* d, Window w)
{
  XWindowAttributes a;
  if (!XGetWindowAttributes(d, w, &a) || a.width < 16 || a.height <= 113 + 16)
    return false;
  int view = a.height - 113;
  const int rows[3] = {view / 4, view / 2, view * 3 / 4};
  int lit = 0, seen = 0;
  for (int r : rows) {
    XImage* img = XGetImage(d, w, 0, r, (unsigned)a.width, 1, AllPlanes, ZPixmap);
    if (!img)
      return false;
    for (int x = 0; x < a.width; x++) {
      unsigned long p = XGetPixel(img, x, 0);
      lit += channel(p, img->red_mask) + channel(p, img->green_mask) + channel(p, img->blue_mask) > 30;
      seen++;
    }
    XDestroyImage(img);
  }
  return lit * 2 > seen;
}

double since(std::chrono::steady_clock::time_point t0)
{
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

void BM_ExecToFirstSceneFrame(benchmark::State& state)
{
  Display* d = XOpenDisplay(NULL);
  if (!d) {
    state.SkipWithError("no X display");
    return;
  }
  XSetErrorHandler(ignore_x_errors);
  double window_total = 0, cpu_total = 0;
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    pid_t pid = fork();
    if (pid == 0) {
      // The game as a player starts it, in the data directory, quietly.
      if (!freopen("/dev/null", "w", stdout) || !freopen("/dev/null", "w", stderr))
        _exit(127);
      execl(PARALLAX_BIN, PARALLAX_BIN, (char*)NULL);
      _exit(127);
    }
    if (pid < 0) {
      state.SkipWithError("fork failed");
      break;
    }
    Window w = 0;
    double window_s = -1, frame_s = -1;
    while (since(t0) < kGiveUp) {
      if (waitpid(pid, NULL, WNOHANG) == pid) {
        pid = -1;
        break;
      }
      if (!w) {
        int area = 0;
        w = find_game_window(d, DefaultRootWindow(d), 1, &area);
        // Allegro's small window comes first; the OpenGL one is the screen.
        if (w && area < 320 * 240)
          w = 0;
        if (w)
          window_s = since(t0);
      }
      if (w && frame_on_screen(d, w)) {
        frame_s = since(t0);
        break;
      }
      usleep(500);
    }
    if (pid > 0) {
      struct rusage ru;
      kill(pid, SIGKILL);
      wait4(pid, NULL, 0, &ru);
      cpu_total += ru.ru_utime.tv_sec + ru.ru_utime.tv_usec * 1e-6 + ru.ru_stime.tv_sec + ru.ru_stime.tv_usec * 1e-6;
    }
    if (frame_s < 0) {
      state.SkipWithError("the game showed no frame");
      break;
    }
    state.SetIterationTime(frame_s);
    window_total += window_s;
  }
  XCloseDisplay(d);
  double n = (double)state.iterations();
  if (n > 0) {
    // Where the time goes: until the window is up, and the game's own CPU.
    state.counters["window_s"] = window_total / n;
    state.counters["game_cpu_s"] = cpu_total / n;
  }
}
BENCHMARK(BM_ExecToFirstSceneFrame)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
  if (chdir(PARALLAX_DATA_DIR) != 0) {
    fprintf(stderr, "no data directory at %s\n", PARALLAX_DATA_DIR);
    return 1;
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
