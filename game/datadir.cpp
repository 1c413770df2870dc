// Where the game's files are. A game started in a folder that holds the
// game's models reads everything from there, as it always has (the build
// tree, the tests, scripts/play). Otherwise it finds its installed data
// directory by its own place, so a prefix moved elsewhere still works. In
// both cases it reads the player's own init.ini when there is one: the data
// files belong to the system or the build, which rewrites them, the
// viewer's measurements belong to the player.
#include "datadir.h"

#include <ctype.h>
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "datafiles.h"
#include "ownini.h"

// Set by the build from the install layout; the build tree's own default
// matches the Debian games layout.
#ifndef PARALLAX_DATA_FROM_BINARY
#define PARALLAX_DATA_FROM_BINARY "../share/games/parallax"
#endif

static bool copy_path(const std::string& s, char* out, size_t n)
{
  if (s.size() + 1 > n) {
    if (n)
      out[0] = 0;
    return false;
  }
  memcpy(out, s.c_str(), s.size() + 1);
  return true;
}

static bool is_file(const char* path)
{
  struct stat st;
  return stat(path, &st) == 0 && S_ISREG(st.st_mode);
}

bool data_dir_beside(const char* exe, char* out, size_t n)
{
  std::filesystem::path dir = std::filesystem::path(exe).parent_path();
  std::string joined = (dir / PARALLAX_DATA_FROM_BINARY).lexically_normal().string();
  // lexically_normal keeps a trailing separator from "a/b/.."; the game's
  // messages read better without it.
  while (joined.size() > 1 && joined.back() == '/')
    joined.pop_back();
  return copy_path(joined, out, n);
}

bool player_ini_path(const char* xdg_config_home, const char* home, char* out, size_t n)
{
  std::string base;
  // Relative values are to be ignored: they would depend on where the game
  // happens to be started.
  if (xdg_config_home && xdg_config_home[0] == '/')
    base = std::string(xdg_config_home) + "/";
  else if (home && home[0] == '/')
    base = std::string(home) + "/.config/";
  else {
    if (n)
      out[0] = 0;
    return false;
  }
  return copy_path(std::filesystem::path(base + "parallax/init.ini").lexically_normal().string(), out, n);
}

// Whether the folder `dir` is a data directory: its 3do/ holds every one of
// the game's model files by name, of whatever kind (a damaged one is the
// loader's to report). A stray init.ini, an empty 3do/ or a few files that
// happen to bear a model's name are not enough: a player's folder is not the
// game's. When the folder holds some of the models but not all, *why says
// so, for the console; when it holds none there is nothing to say.
static bool holds_game_models(const char* dir, char* why, size_t n)
{
  struct stat st;
  int there = 0;
  const char* missing = NULL;
  for (const char* name : model_files) {
    if (lstat((std::string(dir) + "/" + name).c_str(), &st) == 0)
      there++;
    else if (!missing)
      missing = name;
  }
  why[0] = 0;
  if (there > 0 && missing)
    snprintf(why, n, "its 3do/ holds %d of the game's %d models (%s is missing)", there, (int)MODEL_COUNT,
             missing);
  return !missing;
}

void find_data(const char* exe, const char* xdg_config_home, const char* home, DATA_PLACE* place)
{
  memset(place, 0, sizeof(*place));
  player_ini_path(xdg_config_home, home, place->player_ini, sizeof(place->player_ini));
  std::string data_ini;
  if (holds_game_models(".", place->workdir_problem, sizeof(place->workdir_problem))) {
    place->from = DATA_FROM_WORKDIR;
    if (!getcwd(place->data_dir, sizeof(place->data_dir)))
      copy_path(".", place->data_dir, sizeof(place->data_dir));
    data_ini = "init.ini";
  } else {
    std::string installed_ini;
    if (exe && exe[0] && data_dir_beside(exe, place->data_dir, sizeof(place->data_dir)))
      installed_ini = std::string(place->data_dir) + "/init.ini";
    if (installed_ini.empty() || !is_file(installed_ini.c_str())) {
      place->from = DATA_MISSING;
      return;
    }
    place->from = DATA_FROM_INSTALLED;
    data_ini = installed_ini;
  }
  if (place->player_ini[0])
    own_ini_problem(place->player_ini, place->player_ini_problem, sizeof(place->player_ini_problem));
  place->player_ini_used =
      place->player_ini[0] && !place->player_ini_problem[0] && is_file(place->player_ini);
  copy_path(place->player_ini_used ? std::string(place->player_ini) : data_ini, place->ini_file,
            sizeof(place->ini_file));
}

bool own_binary(char* out, size_t n)
{
  if (n == 0)
    return false;
  ssize_t len = readlink("/proc/self/exe", out, n - 1);
  if (len <= 0) {
    out[0] = 0;
    return false;
  }
  out[len] = 0;
  return (size_t)len < n - 1;
}

// The console's account of this run's files, in every mode.
static void say_data_place(const DATA_PLACE* place)
{
  std::string ini = place->ini_file;
  if (ini[0] != '/')
    ini = std::string(place->data_dir) + "/" + ini;
  printf("Parallax data: %s\n", place->data_dir);
  if (place->player_ini_used)
    printf("Settings: %s (your own)\n", ini.c_str());
  else if (place->player_ini_problem[0])
    printf("Settings: %s (your own %s is not used: %s)\n", ini.c_str(), place->player_ini,
           place->player_ini_problem);
  else if (place->player_ini[0])
    printf("Settings: %s (copy it to %s to make your own)\n", ini.c_str(), place->player_ini);
  else
    printf("Settings: %s\n", ini.c_str());
  fflush(stdout);
}

bool enter_data_place(DATA_PLACE* place)
{
  char exe[DATA_PATH_MAX];
  if (!own_binary(exe, sizeof(exe)))
    exe[0] = 0;
  find_data(exe, getenv("XDG_CONFIG_HOME"), getenv("HOME"), place);
  if (place->workdir_problem[0]) {
    char here[DATA_PATH_MAX];
    if (!getcwd(here, sizeof(here)))
      strcpy(here, ".");
    printf("Parallax data: the working directory %s is not the game's data: %s.\n", here,
           place->workdir_problem);
    fflush(stdout);
  }
  switch (place->from) {
  case DATA_FROM_WORKDIR:
    say_data_place(place);
    return true;
  case DATA_MISSING:
    if (place->data_dir[0])
      fprintf(
          stderr,
          "Parallax cannot start: the working directory's 3do/ does not hold the game's models, and there is "
          "no game data in\n"
          "%s (the installed data directory beside the game's binary).\n"
          "Start the game in its data directory, or install it again.\n",
          place->data_dir);
    else
      fprintf(stderr,
              "Parallax cannot start: the working directory's 3do/ does not hold the game's models, and the "
              "game's\n"
              "installed data cannot be found (the place of its binary is unknown).\n");
    return false;
  case DATA_FROM_INSTALLED:
    break;
  }
  if (chdir(place->data_dir) != 0) {
    fprintf(stderr, "Parallax cannot start: cannot enter the data directory %s.\n", place->data_dir);
    return false;
  }
  say_data_place(place);
  return true;
}
