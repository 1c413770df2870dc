// Starting the real game binary as a player would, in its own X server, and
// following it through its window, its pictures and its test channel.
#ifndef GAMEPROC_H
#define GAMEPROC_H

#include <stddef.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

// How long to wait for a window to appear, a server to answer, an event of
// the game or the game to end: an outcome, not a deadline. A busy machine (or
// a sanitizer build) may be slow; only a game that never gets there fails.
const double kPatience = 300.0;

struct GameRun {
  int xvfb_pid = -1;
  int game_pid = -1;
  std::string display;  // ":N"; empty: the game starts with no display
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
  // Start the game with its test channel on (PARALLAX_TRACE=1).
  bool trace = true;
  // Held slow: every pass of the game takes at least this many ms
  // (PARALLAX_PASS_MS); 0: as fast as the machine lets it.
  int pass_ms = 0;
  // How far into the log wait_event has read: events before it are taken.
  size_t mark = 0;
  // The X server's screen ("WxHxDepth"), when above 0 its dots per inch
  // (which give the millimetres it reports), and any further options of its
  // own (-extension GLX takes OpenGL away).
  std::string screen = "1280x1024x24";
  int dpi = 0;
  std::vector<std::string> xvfb_options;
  // Further environment of the game (a sound device of its own, say).
  std::map<std::string, std::string> env;
};

// A fresh copy of the generated data directory, its init.ini with the
// design's monitorwidth = 0.32 for the shipped auto; returns its path.
std::string copy_data_dir(const std::string& name);
// Starts a private X server on a display number the server chooses itself
// (fills display and xvfb_pid); true once it answers.
bool start_display(GameRun* run);
// Starts the game in run->dir on run->display, console output into run->log.
bool start_game(GameRun* run, const std::string& binary);
// Waits up to `seconds` for the game's window; true when it is there.
bool find_window(GameRun* run, double seconds);
// Sends keys to the game's window with xdotool ("key", "keydown", "keyup",
// "mousemove", "click").
void send_keys(GameRun* run, const std::string& verb, const std::string& keys);
// Presses and lets go of keys 20 ms apart, timed by one xdotool run (a second
// run would add its own start-up to the hold).
void tap_keys(GameRun* run, const std::string& keys);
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

// A picture of the game window, top-down RGB rows.
struct Picture {
  std::vector<unsigned char> rgb;
  int w = 0, h = 0;
  const unsigned char* at(int x, int y) const { return &rgb[((size_t)y * w + x) * 3]; }
};

// Takes pictures of the game window (saved as `png`) until one of w x h
// satisfies `holds` (or any, without it), for up to `seconds`. The last
// picture of the right size is left in *out either way; false when none
// held.
bool picture_until(GameRun* run, const std::string& png, int w, int h, Picture* out,
                   const std::function<bool(const Picture&)>& holds = nullptr, double seconds = kPatience);

// 8 x 8 patches (at steps of 4) of the rows from `top` down to the bottom
// that keep the clear colour (40, 40, 40) whole: a panel left grey.
int bare_patches(const Picture& p, int top);

// Star pixels of the 3D view (the rows above the 113-row panel), as the left
// eye draws them: palette entry 12, (128, 24, 33), whose green and blue the
// left light leaves as they are. Polygons of that entry are lit the same
// way, so only small specks count. Pixel indices, ascending.
std::vector<int> stars(const Picture& p);
// The share of the stars of `a` that stand at the same pixel in `b`: near 1
// for a still sky, near 0 once the view has turned.
double stars_kept(const std::vector<int>& a, const std::vector<int>& b);

// One line of the game's test channel, "trace <what> key=value ...".
struct TraceEvent {
  std::string what;
  std::map<std::string, std::string> fields;
  std::string line;
  size_t end = 0;  // where the line ends in the log: a mark just past it
  std::string get(const std::string& key) const;  // "" when absent
  long num(const std::string& key) const;         // 0 when absent
};

// The events the game has printed so far (whole lines only) from the log
// offset `from` on.
std::vector<TraceEvent> trace_events(const GameRun& run, size_t from = 0);
// Waits up to `seconds` for the next event after run->mark named `what` (and
// satisfying `holds`, when given); moves the mark past it and fills *out.
// Events passed over on the way are taken too. False when the patience ran
// out or the game ended first.
bool wait_event(GameRun* run, const std::string& what, TraceEvent* out = nullptr,
                const std::function<bool(const TraceEvent&)>& holds = nullptr, double seconds = kPatience);
// Takes every event printed so far: later waits see only newer ones.
void skip_events(GameRun* run);
// Waits until the game's latest event `what` satisfies `holds`: at once when
// the last one said so far does, else for a later one. The mark stays where
// it was. False when the patience ran out or the game ended first.
bool wait_state(GameRun* run, const std::string& what, const std::function<bool(const TraceEvent&)>& holds,
                double seconds = kPatience);
// Taps a command key (20 ms) once the lockout of the one before has run out:
// a key inside it is refused, by design. False when the lockout never ends.
bool command_key(GameRun* run, const std::string& key);

#endif
