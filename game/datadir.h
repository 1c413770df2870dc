// Where the game's files are: the working directory when it holds the
// game's models (a build tree, the tests) or an installed data directory
// beside the binary, with the player's own init.ini in their configuration
// folder in either case.
#ifndef DATADIR_H
#define DATADIR_H

#include <stddef.h>

// Longest path the game keeps.
enum { DATA_PATH_MAX = 4096 };

enum DATA_FROM {
  DATA_FROM_WORKDIR = 0,    // the game's models in the working directory's 3do/: everything from there
  DATA_FROM_INSTALLED = 1,  // the installed data directory
  DATA_MISSING = 2,         // neither: the game cannot start
};

typedef struct DATA_PLACE {
  DATA_FROM from;
  char data_dir[DATA_PATH_MAX];    // the data directory, absolute (when missing: where it was looked for)
  char ini_file[DATA_PATH_MAX];    // the init.ini to read ("init.ini": the working directory's)
  char player_ini[DATA_PATH_MAX];  // where the player's own init.ini goes; "" when there is no such folder
  bool player_ini_used;
  // Why the player's own init.ini, which is there, is not read ("it is a
  // FIFO"); "" when it is read or absent.
  char player_ini_problem[128];
  // Why the working directory, which holds some of the game's models, is
  // not the data directory ("its 3do/ holds 1 of the game's 16 models
  // (3do/kelpa1.3do is missing)"); "" otherwise.
  char workdir_problem[256];
} DATA_PLACE;

// The installed data directory as seen from the binary at `exe`: the
// binary's folder joined with the relative path the build was installed
// with (../share/games/parallax from <prefix>/games). False when it does
// not fit into `n` characters.
bool data_dir_beside(const char* exe, char* out, size_t n);

// The player's own init.ini: $XDG_CONFIG_HOME/parallax/init.ini, or
// $HOME/.config/parallax/init.ini when XDG_CONFIG_HOME is unset, empty or
// not an absolute path. False (and "") when neither gives a folder.
bool player_ini_path(const char* xdg_config_home, const char* home, char* out, size_t n);

// Decides where the files come from. `exe` is the running binary; the
// working directory is the process's own.
void find_data(const char* exe, const char* xdg_config_home, const char* home, DATA_PLACE* place);

// The running binary's own path, symbolic links resolved; false if unknown.
bool own_binary(char* out, size_t n);

// Finds the files for this run, says on the console which data directory
// and init.ini it uses (and why the player's own is not used, when it is
// there but cannot be) and, for an installed game, makes the data directory the working directory so
// every file is read by its usual relative name. False, with the reason on
// standard error, when the game cannot start.
bool enter_data_place(DATA_PLACE* place);

#endif
