// The game's data files and their places in the tables: the model table,
// the sounds and the pictures. The game reads these files and the data
// generator (tools/) writes them, both from this one list. Plain C++ on
// purpose: the generator builds without Allegro.
//
// The build reads the quoted file names below to know what the generator
// writes, so keep one quoted name per line.
#ifndef DATAFILES_H
#define DATAFILES_H

// The model table, in loading order. A `_COL` model is the collision shape
// of the model named before it; it is never drawn, and its mesh is filed
// under the visible model's index in `colmodel`.
enum MODEL_INDEX {
  MODEL_ENEMY_FIGHTER = 0,   // kelpa: units 1 and 13
  MODEL_FRIEND_FIGHTER = 1,  // kelpa: unit 12
  MODEL_FONT = 2,            // one part per letter of the HUD font
  MODEL_ENEMY_FIGHTER_COL = 3,
  MODEL_MISSILE = 4,  // every missile
  MODEL_STATION = 5,  // unit 2
  MODEL_ASTEROID1 = 6,
  MODEL_ASTEROID2 = 7,
  MODEL_STATION_COL = 8,
  MODEL_DIGITS = 9,  // the ten digits of the HUD font
  MODEL_FRIEND_FIGHTER_COL = 10,
  MODEL_ASTEROID3 = 11,
  MODEL_PLAYER_SHIP = 12,  // vantor: the player (unit 0), unit 14 and every spawned enemy
  MODEL_MISSILE_COL = 13,
  MODEL_PLAYER_SHIP_COL = 14,
  MODEL_SHOT = 15,  // the laser bolt
  MODEL_COUNT = 16  // entries from here on stay empty
};

// One file name per line: the build reads the list from here.
// clang-format off
inline constexpr const char* model_files[MODEL_COUNT] = {
  "3do/kelpa1.3do",
  "3do/kelpa2.3do",
  "3do/font.3do",
  "3do/kelpa1_col2.3do",
  "3do/RezuvUdu.3do",
  "3do/station0.3do",
  "3do/asteroid01.3do",
  "3do/asteroid02.3do",
  "3do/station0_col.3do",
  "3do/ziffern.3do",
  "3do/kelpa2_col.3do",
  "3do/asteroid03.3do",
  "3do/vantor02.3do",
  "3do/RezuvUdu1_col.3do",
  "3do/vantor_col.3do",
  "3do/shot.3do",
};
// clang-format on

// The sound table: sound[SOUND_...]. All play once at the recorded pitch
// but the hum, which loops for the whole game.
enum SOUND_INDEX {
  SOUND_HUM = 0,             // the player's engine, pitched by its speed
  SOUND_GUN = 1,             // a laser shot is fired, by anyone
  SOUND_SHOT_HIT = 2,        // a shot strikes an object or a fighter other than the player
  SOUND_SHIELD_HIT = 3,      // a shot strikes the player's ship
  SOUND_MISSILE_LAUNCH = 4,  // a missile is launched, by anyone
  SOUND_MISSILE_HIT = 5,     // a missile strikes anything, or a shot destroys one
  SOUND_CLICK = 6,           // a selection: target, gun mode, stick curve
  SOUND_DESTROYED = 7,       // a unit is destroyed
  SOUND_COUNT = 8
};

// One file name per line: the build reads the list from here.
// clang-format off
inline constexpr const char* sound_files[SOUND_COUNT] = {
  "sounds/hum.wav",
  "sounds/fusion.wav",
  "sounds/lashit2.wav",
  "sounds/shieldhit2.wav",
  "sounds/Smash_TV_rakete.wav",
  "sounds/c64explode.wav",
  "sounds/Katakis12.wav",
  "sounds/wolf_fire_hit.wav",
};
// clang-format on

// The pictures. The emblems are in party order (PARTY_PLAYER first), so
// PICTURE_LOGO_PLAYER + party names a party's emblem.
enum PICTURE_INDEX {
  PICTURE_COCKPIT = 0,      // the panel below the view
  PICTURE_LOGO_PLAYER = 1,  // the emblem of the player's side
  PICTURE_LOGO_ENEMY = 2,
  PICTURE_LOGO_NEUTRAL = 3,
  PICTURE_RAUSCHEN = 4,  // the monitor's noise
  PICTURE_COUNT = 5
};

// One file name per line: the build reads the list from here.
// clang-format off
inline constexpr const char* picture_files[PICTURE_COUNT] = {
  "cockpit.bmp",
  "logo1.bmp",
  "logo2.bmp",
  "logo3.bmp",
  "rauschen.bmp",
};
// clang-format on

#endif
