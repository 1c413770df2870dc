// Parallax: start-up in its fixed order, the main loop, shutdown.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <allegro.h>
#include <alleggl.h>

#include "variablen.h"
#include "datadir.h"
#include "cockpit.h"
#include "ending.h"
#include "endsignal.h"
#include "explode.h"
#include "frame.h"
#include "gameloop.h"
#include "inputINI.h"
#include "joystick.h"
#include "keylatch.h"
#include "scene.h"
#include "sound.h"
#include "trace.h"
#include "world.h"
#include "loadworld.h"
#include "window.h"

// The controls, as the stick found at start-up makes them.
static void show_controls(void)
{
  printf("Parallax controls\n");
  if (stick.present && joystick_driver && joystick_driver->id == JOY_TYPE_AIM_STICK)
    printf(
        "  mouse, arrow keys  move the aim marker; the ship turns its nose onto it by itself\n"
        "               (Shift + arrow keys: fine steps; roll with left/right while Left Alt or the\n"
        "               middle button is held)\n"
        "  Space or left button  lasers     Left Ctrl or right button  missile\n"
        "  Left Alt or middle button  tap: pick the unit nearest the reticle; hold: front view\n"
        "  middle double click  nearest enemy   wheel  thrust (stops on the target's speed)\n");
  else if (stick.present && joystick_driver && joystick_driver->id == JOY_TYPE_KEYBOARD_STICK)
    printf(
        "  arrow keys   pitch and yaw (keyboard stick: a tap nudges, a hold turns ever faster;\n"
        "               Shift for fine aim; roll while Left Alt is held)\n"
        "  Space        lasers            Left Ctrl  missile\n"
        "  Left Alt     tap: pick the unit nearest the reticle; hold: front view\n");
  else if (stick.present && joystick_driver && joystick_driver->id == JOY_TYPE_MOUSE_STICK)
    printf(
        "  mouse        pitch and yaw (mouse stick: the nose turns towards the pointer,\n"
        "               faster the further it is from the view's centre; roll while the middle button is "
        "held)\n"
        "  left button  lasers            right button  missile\n"
        "  middle button  tap: pick the unit nearest the reticle; hold: front view\n"
        "  middle double click  nearest enemy   wheel  thrust (stops on the target's speed)\n");
  else if (stick.present)
    printf(
        "  joystick     pitch and yaw; button 1 lasers, button 2 missile,\n"
        "               button 4 tap: pick the unit nearest the reticle; hold: front view and roll\n");
  else
    printf("  (no joystick: the ship cannot turn or fire)\n");
  printf(
      "  + / - (pad)  thrust            0 / Backspace  stop / full thrust\n"
      "  Enter        match the target's speed\n"
      "  R  nearest enemy   T / Y  next / previous target   O  clear target\n"
      "  X  single or linked guns   J  stick response curve (0 to 4)\n"
      "  E / Shift+E  eye separation   Esc  quit\n");
  fflush(stdout);
}

// A signal to end at a step of start-up: said, the flight told (not begun:
// no time, no kills), what start-up has made released and the library shut
// down, as after the main loop. Returns the exit status.
static int end_at_start_up(void)
{
  int sig = end_signal();
  say_end_signal();
  quit_flight();
  destroy_samples();
  destroy_bitmaps();
  pin_loaded_libraries();
  allegro_exit();
  hold_end_signals();
  return END_SIGNAL_STATUS(sig);
}

// --help and --version answer and end the program (0); the game takes no
// other argument, so anything else is a mistake worth saying (2). -1: play.
static int answer_arguments(int argc, char** argv)
{
  bool help = false;
  for (int i = 1; i < argc; i++) {
    if (strcmp(argv[i], "--help") == 0)
      help = true;
    else if (strcmp(argv[i], "--version") != 0) {
      fprintf(stderr,
              "parallax: unknown argument '%s': the game takes no arguments but --help and --version.\n"
              "Try 'parallax --help'.\n",
              argv[i]);
      return 2;
    }
  }
  if (argc < 2)
    return -1;
  if (!help) {
    printf("Parallax %s\n", PARALLAX_VERSION);
    return 0;
  }
  char exe[DATA_PATH_MAX], data[DATA_PATH_MAX], own[DATA_PATH_MAX];
  if (!own_binary(exe, sizeof(exe)) || !data_dir_beside(exe, data, sizeof(data)))
    strcpy(data, "../share/games/parallax beside the binary");
  if (!player_ini_path(getenv("XDG_CONFIG_HOME"), getenv("HOME"), own, sizeof(own)))
    strcpy(own, "$XDG_CONFIG_HOME/parallax/init.ini");
  printf(
      "Usage: parallax [--help | --version]\n"
      "\n"
      "Parallax: first-person space combat in red/blue stereoscopic 3D. Wear red/blue\n"
      "glasses (red over the left eye); aim with the mouse or the arrow keys; Escape quits.\n"
      "\n"
      "Files: when the working directory's 3do/ holds the game's models, the game data is read\n"
      "from there; otherwise from\n"
      "  %s\n"
      "The viewer set-up comes from your own\n"
      "  %s\n"
      "when it exists (a copy of the data directory's init.ini with your measurements),\n"
      "else from the data directory's init.ini. The console says which were used.\n"
      "\n"
      "  --help     show this help and exit\n"
      "  --version  show the version and exit\n"
      "\n"
      "The manual page parallax(6) lists the controls and the init.ini keys.\n",
      data, own);
  return 0;
}

int main(int argc, char** argv)
{
  // Start-up runs with the signals that end the game held back; it looks
  // for one between its steps (endsignal.h).
  hold_end_signals();
  int answered = answer_arguments(argc, argv);
  if (answered >= 0)
    return answered;
  init_trace();
  DATA_PLACE place;
  if (!enter_data_place(&place))
    return 1;
  if (end_signal())
    return end_at_start_up();

  // Without a display the system driver does not start; the keyboard and
  // the OpenGL add-on must then be left alone, and opening the screen below
  // reports the error.
  if (allegro_init() == 0) {
    atexit(pin_loaded_libraries);
    install_allegro_gl();
    install_keyboard();
    install_key_latch();
  }
  if (end_signal())
    return end_at_start_up();

  lese_ini(place.ini_file, &init);
  open_screen();
  set_window_title("Parallax");
  if (end_signal())
    return end_at_start_up();

  if (!init_3d_world()) {
    // Said on the console: a message box would wait for a click that an
    // unattended start never gives.
    fprintf(stderr, "Parallax cannot start: a model file in 3do/ is missing or damaged (see above).\n");
    pin_loaded_libraries();
    allegro_exit();
    return 1;
  }
  if (end_signal())
    return end_at_start_up();

  LOCK_VARIABLE(chrono);
  LOCK_FUNCTION(the_timer);
  install_int(the_timer, 1);

  // The mouse stick is asked for by name, so it comes before the aim.
  if (init.mouse_stick)
    install_mouse_stick();
  else if (init.aim)
    install_aim_stick();
  else if (init.keyboard_stick)
    install_keyboard_stick();
  init_stick();
  stick.state = JOY_3;
  show_controls();
  if (end_signal())
    return end_at_start_up();

  load_bitmaps();
  if (end_signal())
    return end_at_start_up();
  init_explode();
  init_sinus10();
  init_lighting();
  init_stars();
  init_sound();
  play_sound(sound[SOUND_HUM], 8, 128, 1000, TRUE);

  fcount = chrono;
  catch_end_signals();
  game_loop();
  int sig = end_signal();

  destroy_samples();
  destroy_bitmaps();
  release_panel_canvas();
  pin_loaded_libraries();
  allegro_exit();
  // The library gives the signals back to their old handlers when it
  // shuts down; what runs after main is not to be cut short.
  hold_end_signals();
  return sig ? END_SIGNAL_STATUS(sig) : 0;
}
END_OF_MAIN()
