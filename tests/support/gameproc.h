// Starting the real game binary as a player would, in its own X server.
#ifndef GAMEPROC_H
#define GAMEPROC_H

#include <string>
#include <vector>

// How long to wait for a window to appear, a server to answer or the game to
// end: an outcome, not a deadline. A busy machine (or a sanitizer build) may
// be slow; only a game that never gets there fails.
const double kPatience = 300.0;

struct GameRun {
  int xvfb_pid = -1;
  int game_pid = -1;
  std::string display;  // ":N"
  std::string dir;      // the game's working directory (a copy of the data)
  std::string log;      // where the game's console output goes
  std::string window;   // X window id of the game, once found
  // In a sanitizer build: look for leaks at exit. The game pins its libraries
  // at exit, so what X, Mesa and the sound driver keep is matched by the
  // suppressions and a clean quit still exits 0.
  bool check_leaks = true;
  // The game's XDG_CONFIG_HOME. Empty: a folder that does not exist, so
  // the init.ini of whoever runs the tests never takes part.
  std::string config_home;
};

// A fresh copy of the generated data directory; returns its path.
std::string copy_data_dir(const std::string& name);
// Starts a private X server (fills display and xvfb_pid).
bool start_display(GameRun* run);
// Starts the game in run->dir on run->display, console output into run->log.
bool start_game(GameRun* run, const std::string& binary);
// Waits up to `seconds` for the game's window; true when it is there.
bool find_window(GameRun* run, double seconds);
// Sends keys to the game's window with xdotool ("key", "keydown", "keyup").
void send_keys(GameRun* run, const std::string& verb, const std::string& keys);
// Screenshot of the game window (or the whole screen) as PNG; true on success.
bool screenshot(GameRun* run, const std::string& png);
// Loads a PNG into RGB rows, top-down; false if it cannot.
bool load_png(const std::string& png, std::vector<unsigned char>* rgb, int* w, int* h);
// Waits up to `seconds` for the game to end; returns its exit status, or
// -1 when it is still running, or 128+signal when it died of a signal.
int wait_game(GameRun* run, double seconds);
// Ends the game (if still running) and the X server.
void stop_all(GameRun* run);
// What the sanitizers found in a sanitizer build of the game: memory errors,
// undefined behaviour, and leaks of the game's own memory (memory that X,
// Mesa and unloaded driver modules keep until exit is not the game's).
// Empty when there is nothing to say.
std::string sanitizer_findings(const GameRun& run);

// The game's console output so far.
std::string read_log(const GameRun& run);

#endif
