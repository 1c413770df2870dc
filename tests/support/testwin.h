// Shared test helpers: the game's real window under X, the real world.
#ifndef TESTWIN_H
#define TESTWIN_H

#include <string>
#include <vector>

#include "gameloop.h"  // pin_loaded_libraries

// Starts Allegro, AllegroGL and the keyboard, fills `init` with the default
// viewing set-up (or reads init.ini from the working directory when
// read_ini_file is set) at w x h, and opens the OpenGL screen through the
// game's own init_gfx. Returns false when there is no X display.
bool open_game_window(int w = 640, int h = 480, bool read_ini_file = false);

// Resets every world table to zero, as at program start.
void clear_world(void);
// Frees every unit's array of part frames (a test's world is torn down whole).
void free_unit_matrices(void);

// Loads the real scenario (models from the data directory, meshes, units).
// Needs no window. Returns false when the data cannot be loaded.
bool load_real_world(void);

// Reads the back buffer (before the flip) as RGB rows from the bottom up.
std::vector<unsigned char> read_pixels(int x, int y, int w, int h);

// Writes RGB rows (bottom-up, as read_pixels returns them) as a PNG file
// (via ImageMagick's convert); returns false if it could not.
bool write_png(const std::string& path, const std::vector<unsigned char>& rgb, int w, int h);

#endif
