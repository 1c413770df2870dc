// Writes the game's whole data directory: init.ini, the sixteen models in
// 3do/, the eight sounds in sounds/ and the five pictures. Every byte comes
// from this program and is the same on every run. The menu icon goes into
// icons/ beside them; the game itself does not read it.
//
//   gen_assets <data directory>
#include <stdio.h>

#include <filesystem>
#include <string>
#include <system_error>

#include "gen_common.h"

// Remarks first, so a player opening the file knows what each key does.
// Lines have the form key = value ; and keys beginning with "rem" are
// remarks. monitorwidth = auto measures the picture's width from the
// display; a number in metres still wins.
static const char INI_TEXT[] =
    "rem = Parallax viewer set-up. Each line reads key = value and ends with a semicolon ;\n"
    "rem = Lines whose key begins with rem are remarks ;\n"
    "rem = eyeseperation: distance between your eyes in metres ;\n"
    "eyeseperation = 0.065 ;\n"
    "rem = monitorwidth: width of the visible picture on your screen in metres, or auto to take it ;\n"
    "rem = from the size your display reports (the console says what it used) ;\n"
    "monitorwidth = auto ;\n"
    "rem = monitordistance: distance from your eyes to the screen in metres ;\n"
    "monitordistance = 0.55 ;\n"
    "rem = colordepth: bits per pixel of the screen mode ;\n"
    "colordepth = 32 ;\n"
    "rem = z-buffer: bits of the depth buffer ;\n"
    "z-buffer = 24 ;\n"
    "rem = nearclip: nearest distance shown by the front-view monitor ;\n"
    "nearclip = 0.5 ;\n"
    "rem = farclip: farthest distance drawn in every view ;\n"
    "farclip = 5000 ;\n"
    "rem = resolution: set one of the three screen modes to 1 and the others to 0 ;\n"
    "resolution640x480 = 1 ;\n"
    "resolution800x600 = 0 ;\n"
    "resolution1024x768 = 0 ;\n"
    "rem = or any window size up to your desktop's, the last line wins: resolution = 1920x1080 ;\n"
    "rem = fullscreen: 1 takes the whole screen at the desktop's own size ;\n"
    "fullscreen = 0 ;\n"
    "rem = glasses: redblue (the classic) or redcyan; swapeyes = 1 when the red filter is over your right eye ;\n"
    "glasses = redblue ;\n"
    "swapeyes = 0 ;\n"
    "rem = aim: 1 lets the mouse and the arrow keys move an aim marker that the ship turns its nose onto ;\n"
    "rem = by itself (when no joystick is found); 0 makes the arrow keys a stick instead ;\n"
    "aim = 1 ;\n"
    "rem = keyboardstick: with aim = 0, 1 lets the arrow keys fly the ship as a stick, 0 turns this off ;\n"
    "keyboardstick = 1 ;\n"
    "rem = mousestick: 1 flies the ship with the mouse as a stick instead (pointer off the view centre turns) ;\n"
    "mousestick = 0 ;\n";

// The whole of a file, or false when it cannot be read.
static bool read_whole(const std::string& path, std::vector<uint8_t>* out) {
  FILE* f = fopen(path.c_str(), "rb");
  if (!f) return false;
  out->clear();
  uint8_t buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, f)) > 0) out->insert(out->end(), buf, buf + n);
  bool ok = !ferror(f);
  fclose(f);
  return ok;
}

// init.ini is the one generated file a player edits (the build tree is
// where scripts/play starts the game). Beside it, init.ini.built keeps what
// the build last wrote into it; an init.ini that differs from that and from
// the new text is the player's, and stays: the new one goes beside it as
// init.ini.new, and the build's output says so. An init.ini with no record
// beside it was written by a build from before the record was kept, and is
// rewritten as before.
bool write_ini(const std::string& dir) {
  std::vector<uint8_t> text(INI_TEXT, INI_TEXT + sizeof INI_TEXT - 1);
  std::string ini = dir + "/init.ini", built = ini + ".built", beside = ini + ".new";
  std::vector<uint8_t> now, last;
  if (read_whole(ini, &now) && read_whole(built, &last) && now != last && now != text) {
    if (!write_file(beside, text)) return false;
    printf("Kept %s: it differs from the init.ini this build last wrote (edited by you?).\n"
           "The new init.ini is beside it, in %s.\n",
           ini.c_str(), beside.c_str());
    fflush(stdout);
    return true;
  }
  return write_file(ini, text) && write_file(built, text);
}

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: %s <data directory>\n", argv[0]);
    return 2;
  }
  std::string dir = argv[1];
  std::error_code ec;
  std::filesystem::create_directories(dir + "/3do", ec);
  std::filesystem::create_directories(dir + "/sounds", ec);
  if (ec) {
    fprintf(stderr, "cannot create %s: %s\n", dir.c_str(), ec.message().c_str());
    return 1;
  }
  if (!write_ini(dir) || !write_models(dir) || !write_sounds(dir) || !write_pictures(dir) ||
      !write_icons(dir)) {
    fprintf(stderr, "data generation failed\n");
    return 1;
  }
  return 0;
}
