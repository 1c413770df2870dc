// Shared test helpers: the game's real window under X, the real world.
#include "testwin.h"
#include "windowlabel.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <allegro.h>
#include <alleggl.h>

#include "variablen.h"
#include "gameloop.h"
#include "inputINI.h"
#include "world.h"
#include "loadworld.h"

// Gives tests the game's window, a zeroed or fully loaded world, and the drawn picture as bytes.
// Opening the window fills init first, because init_gfx comes last and works from that set-up.
// Pixels run bottom-up from read_pixels to write_png, which turns them over. Tests share the
// game's global tables, so each starts from clear_world.
static void default_init(int w, int h)
{
  init = default_setup;
  init.aufl_w = (short)w;
  init.aufl_h = (short)h;
  init.an = init.aa / 2.0f;
}

bool open_game_window(int w, int h, bool read_ini_file)
{
  expect_window_label("opens the game's window");
  const char* display = getenv("DISPLAY");
  if (!display || !display[0])
    return false;
  if (allegro_init() != 0)
    return false;
  // Runs before Allegro's own exit handler, which unloads the libraries.
  atexit(pin_loaded_libraries);
  install_allegro_gl();
  install_keyboard();
  default_init(w, h);
  if (read_ini_file)
    lese_ini("init.ini", &init);
  // Set again because init.ini may have changed the size; the caller's w and h win.
  init.aufl_w = (short)w;
  init.aufl_h = (short)h;
  init_gfx();
  return true;
}

void clear_world(void)
{
  // This also wipes each unit's om pointer without freeing it, so call free_unit_matrices first
  // when units hold matrices.
  memset(unit, 0, sizeof(unit));
  memset(shot, 0, sizeof(shot));
  memset(explosion, 0, sizeof(explosion));
  memset(&AL, 0, sizeof(AL));
  memset(&aim, 0, sizeof(aim));
  memset(&RL, 0, sizeof(RL));
  memset(&camera, 0, sizeof(camera));
  memset(movements, 0, sizeof(movements));
  movements_anz = 0;
  memset(&stick, 0, sizeof(stick));
  memset(&vorhalt, 0, sizeof(vorhalt));
  chrono = 0;
  fcount = 0;
  fmult = 0;
  frame_count = 0;
  frame_count_time = 0;
  fps_rate = 60.0f;
  mrauschen = 0;
  q = 0;
  input_delay = 0;
  button_delay = 0;
  button_pressed = false;
  memset(&dat, 0, sizeof(dat));
}

bool load_real_world(void)
{
  // init_3d_world loads the models and meshes once; later calls only place
  // the units afresh.
  if (init.aufl_w == 0)
    default_init(640, 480);
  return init_3d_world();
}

std::vector<unsigned char> read_pixels(int x, int y, int w, int h)
{
  std::vector<unsigned char> px((size_t)w * h * 3);
  // OpenGL pads rows to 4 bytes by default: a row 3 pixels wide would take 12 bytes instead of 9
  // and overrun the buffer.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadBuffer(GL_BACK);
  glReadPixels(x, y, w, h, GL_RGB, GL_UNSIGNED_BYTE, px.data());
  return px;
}

bool write_png(const std::string& path, const std::vector<unsigned char>& rgb, int w, int h)
{
  std::string ppm = path + ".ppm";
  FILE* f = fopen(ppm.c_str(), "wb");
  if (!f)
    return false;
  fprintf(f, "P6\n%d %d\n255\n", w, h);
  // PPM stores the top row first, so the bottom-up rows are written from the last to the first.
  for (int row = h - 1; row >= 0; row--)
    fwrite(&rgb[(size_t)row * w * 3], 1, (size_t)w * 3, f);
  fclose(f);
  std::string cmd = "convert '" + ppm + "' '" + path + "' 2>/dev/null";
  int rc = system(cmd.c_str());
  remove(ppm.c_str());
  return rc == 0;
}

void free_unit_matrices(void)
{
  for (int u = 0; u < MAX_UNITS; u++) {
    free(unit[u].om);
    // With the pointer cleared, a second call frees nothing twice.
    unit[u].om = NULL;
  }
}
