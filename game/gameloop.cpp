// The screen, the millisecond clock and the fixed order of one pass.
#include "gameloop.h"

#include <stdio.h>
#include <stdlib.h>
#include <dlfcn.h>
#include <link.h>
#include <allegro.h>
#include <alleggl.h>

#include "variablen.h"
#include "collision.h"
#include "ending.h"
#include "explode.h"
#include "frame.h"
#include "gfx.h"
#include "lists.h"
#include "motion.h"
#include "keylatch.h"
#include "player.h"
#include "trace.h"
#include "units.h"
#include "weapons.h"

void the_timer(void)
{
  // Counted in unsigned arithmetic: at 2^31 ms the clock wraps instead of
  // overflowing a signed integer.
  chrono = (int)((uint32_t)chrono + 1u);
}
END_OF_FUNCTION(the_timer)

// The one fatal start-up error: no OpenGL screen.
static void gfx_failed(void)
{
  if (system_driver)
    set_gfx_mode(GFX_TEXT, 0, 0, 0, 0);
  allegro_message("Error setting OpenGL graphics mode:\n%s\nAllegro GL error : %s\n", allegro_error,
                  allegro_gl_error);
  exit(1);
}

void init_gfx(void)
{
  // Without a display the system driver never started.
  if (!system_driver) {
    if (!allegro_error[0])
      ustrzcpy(allegro_error, ALLEGRO_ERROR_SIZE, "no X display could be opened (is DISPLAY set?)");
    gfx_failed();
  }

  allegro_gl_clear_settings();
  set_color_depth(init.farbtiefe);
  allegro_gl_set(AGL_COLOR_DEPTH, init.farbtiefe);
  allegro_gl_set(AGL_Z_DEPTH, init.z_puffer);
  allegro_gl_set(AGL_DOUBLEBUFFER, 1);
  allegro_gl_set(AGL_RENDERMETHOD, 1);
  // Without this AllegroGL treats the settings above as mere hints and may
  // hand out a screen without a depth buffer.
  allegro_gl_set(AGL_SUGGEST, AGL_COLOR_DEPTH | AGL_Z_DEPTH | AGL_DOUBLEBUFFER | AGL_RENDERMETHOD);
  allegro_gl_use_mipmapping(TRUE);

  // Only the return value tells failure: a windowed GFX_OPENGL that works can
  // still leave allegro_error set.
  if (set_gfx_mode(GFX_OPENGL, init.aufl_w, init.aufl_h, 0, 0) != 0)
    gfx_failed();
  init_gl_state();
}

static int pin_library(struct dl_phdr_info* info, size_t, void*)
{
  if (info->dlpi_name && info->dlpi_name[0])
    dlopen(info->dlpi_name, RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
  return 0;
}

void pin_loaded_libraries(void)
{
  dl_iterate_phdr(pin_library, NULL);
}

// The frame time of the previous pass and, every 15th pass, the frame rate.
// Both are differences of whole 32-bit millisecond counts, taken unsigned:
// exact for a session of any length, and right across the clock's wrap.
void measure_time(void)
{
  uint32_t now = (uint32_t)chrono;

  frame_count++;
  fmult = (float)(now - fcount) / 1000.0f;
  fcount = now;

  if (frame_count > 14) {
    uint32_t elapsed = now - (uint32_t)frame_count_time;
    // Fifteen passes inside one millisecond would divide by zero; count
    // them as one millisecond so the display stays a finite number.
    if (elapsed < 1)
      elapsed = 1;
    fps_rate = frame_count * 1000.0f / (float)elapsed;
    frame_count -= 15;
    frame_count_time = (int)now;
  }
}

void proceed_world(void)
{
  proceed_shot();
  proceed_explode();
  proceed_units();
  proceed_movements();
  make_AL();
  get_headings();
  make_RL();
  if (unit[SLOT_PLAYER].target != NO_TARGET)
    calc_vorhalt(unit[SLOT_PLAYER].target);
}

bool game_pass(void)
{
  // Docked: the message stands over the still world, then the game ends.
  if (docked)
    return docked_pass();

  measure_time();
  int start = chrono;

  collision_check();
  user_input();
  proceed_world();
  render();
  trace_pass();
  // A game held slow for a test waits out the rest of its pass.
  while (trace_pass_ms > 0 && chrono_since(start) < trace_pass_ms)
    rest(1);

  // Reaching the station's centre docks the ship; the game ends after the
  // message has stood its time.
  reached_station();
  return true;
}

void game_loop(void)
{
  for (;;) {
    // Latched: an Escape tap between two looks still ends the game.
    bool escape = key_take_press(KEY_ESC);
    if (key[KEY_ESC] || escape) {
      quit_flight();
      break;
    }
    if (!game_pass())
      break;
  }
}
