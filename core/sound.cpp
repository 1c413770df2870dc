// Sound samples, pictures and sound placed in space.
//
// A sample or picture that cannot be loaded is reported once, when it is
// loaded, and its table entry stays NULL: play_sound and play_3D_sound skip
// it, and the cockpit leaves a missing picture out.
//
// The graphics library's readers trust the file, so a file is first read
// whole into memory (a regular file of at most a few MiB) and checked by our
// own header reader; a sound is then made from what the reader found, a
// picture read by the library from those same bytes (media.cpp).
#include "sound.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <fcntl.h>
#include <unistd.h>
#include <allegro.h>

#include "datafile.h"
#include "media.h"
#include "variablen.h"
#include "maths.h"

// A sound or picture file, read whole: NULL with *why when it is refused
// (the caller names the file and frees the bytes).
static unsigned char* read_media(const char* file, long* size, const char** why)
{
  DataFault fault;
  unsigned char* data = read_data_file(file, MAX_MEDIA_BYTES, size, &fault);
  if (!data)
    *why = fault == DATA_TOO_LARGE ? "larger than 4 MiB" : data_fault_text(fault);
  return data;
}

SAMPLE* load_sound(const char* file)
{
  const char* why = "unreadable";
  long size = 0;
  SAMPLE* s = NULL;
  unsigned char* data = read_media(file, &size, &why);
  if (data)
    s = sound_from_bytes(data, (size_t)size, &why);
  free(data);
  if (!s)
    printf("Konnte Sound %s nicht laden: %s\n", file, why);
  return s;
}

// Beyond this distance an event in space is not heard at all.
#define HEARING_RANGE 400.0f

// Allegro is running only after allegro_init succeeded; without it,
// install_sound and load_bitmap dereference the missing system driver.
static bool allegro_running(void)
{
  return system_driver != NULL;
}

// Said once when the game plays without sound.
static void say_no_sound(void)
{
  printf("Error initializing sound card: no sound device, playing without sound\n");
  fflush(stdout);
}

// While the sound library looks for a device, its own lines (ALSA's
// "cannot find card '0'", "Unknown PCM default" and more) are kept off the
// console: the game says what matters in one line of its own. A player who
// wants them sets PARALLAX_SOUND_LOG. Returns the console's standard error
// to give back, or -1 when nothing was changed.
static int hide_library_lines(void)
{
  const char* log = getenv("PARALLAX_SOUND_LOG");
  if (log && log[0])
    return -1;
  fflush(stderr);
  int saved = fcntl(2, F_DUPFD_CLOEXEC, 3);
  int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (saved >= 0 && null >= 0 && dup2(null, 2) == 2) {
    close(null);
    return saved;
  }
  if (null >= 0)
    close(null);
  if (saved >= 0)
    close(saved);
  return -1;
}

static void show_library_lines(int saved)
{
  if (saved < 0)
    return;
  fflush(stderr);
  dup2(saved, 2);
  close(saved);
}

void init_sound(void)
{
  int i;

  if (!allegro_running()) {
    say_no_sound();
    return;
  }

  int saved = hide_library_lines();
  int installed = install_sound(DIGI_AUTODETECT, MIDI_NONE, NULL);
  show_library_lines(saved);
  // Autodetection that finds no device may also settle on the library's
  // silent driver.
  if (installed < 0 || !digi_driver || digi_driver->id == DIGI_NONE)
    say_no_sound();

  for (i = 0; i < SOUND_COUNT; i++) {
    sound[i] = load_sound(sound_files[i]);
  }
  fflush(stdout);
}

void destroy_samples(void)
{
  int i;

  for (i = 0; i < SOUND_COUNT; i++) {
    if (sound[i])
      destroy_sample(sound[i]);
    sound[i] = NULL;
  }
}

BITMAP* load_picture(const char* file)
{
  const char* why = "unreadable";
  long size = 0;
  BITMAP* b = NULL;
  unsigned char* data = read_media(file, &size, &why);
  if (data)
    b = picture_from_bytes(data, (size_t)size, &why);
  free(data);
  if (!b)
    printf("Konnte Bild %s nicht laden: %s\n", file, why);
  return b;
}

// The size each picture is drawn at: the panel and the emblems are drawn
// whole; the noise is a window cut at a random place out of its first
// 255 x 253 pixels, so it may be larger.
struct PictureSize {
  int w, h;
  bool at_least;
};
static const PictureSize picture_sizes[PICTURE_COUNT] = {
    {640, 113, false},  // PICTURE_COCKPIT
    {30, 35, false},    // PICTURE_LOGO_PLAYER
    {30, 35, false},    // PICTURE_LOGO_ENEMY
    {30, 35, false},    // PICTURE_LOGO_NEUTRAL
    {255, 253, true},   // PICTURE_RAUSCHEN
};

// One of the game's pictures, refused by name when it does not have the
// size it is drawn at: a panel of another size would be drawn cut or in
// part, an emblem stretched over its neighbours.
static BITMAP* load_game_picture(int which)
{
  const char* file = picture_files[which];
  const PictureSize& want = picture_sizes[which];
  BITMAP* b = load_picture(file);
  if (!b)
    return NULL;
  bool fits = want.at_least ? b->w >= want.w && b->h >= want.h : b->w == want.w && b->h == want.h;
  if (fits)
    return b;
  printf("Konnte Bild %s nicht laden: %d x %d pixels, the game %s %d x %d\n", file, b->w, b->h,
         want.at_least ? "needs at least" : "draws it at", want.w, want.h);
  destroy_bitmap(b);
  return NULL;
}

void load_bitmaps(void)
{
  if (!allegro_running()) {
    printf("Konnte Bilder nicht laden: Allegro laeuft nicht\n");
    fflush(stdout);
    return;
  }

  bmp = load_game_picture(PICTURE_COCKPIT);
  logo[PARTY_PLAYER] = load_game_picture(PICTURE_LOGO_PLAYER);
  logo[PARTY_ENEMY] = load_game_picture(PICTURE_LOGO_ENEMY);
  logo[PARTY_NEUTRAL] = load_game_picture(PICTURE_LOGO_NEUTRAL);
  rauschen = load_game_picture(PICTURE_RAUSCHEN);
  fflush(stdout);
}

static void free_picture(BITMAP** b)
{
  if (*b)
    destroy_bitmap(*b);
  *b = NULL;
}

void destroy_bitmaps(void)
{
  free_picture(&logo[PARTY_PLAYER]);
  free_picture(&logo[PARTY_ENEMY]);
  free_picture(&logo[PARTY_NEUTRAL]);
  free_picture(&rauschen);
  free_picture(&bmp);
}

void play_sound(SAMPLE* sample, int vol, int pan, int freq, int loop)
{
  if (!sample)
    return;
  play_sample(sample, vol, pan, freq, loop);
}

void play_3D_sound(VECTOR* pos, SAMPLE* sample)
{
  VECTOR h;
  float dist, p;
  int volume, pan;

  if (!sample)
    return;

  dist = vector_length_f(camera.pos.x - pos->x, camera.pos.y - pos->y, camera.pos.z - pos->z);
  // Written so that a NaN distance is not played either.
  if (!(dist < HEARING_RANGE))
    return;

  // A sound exactly at the listener has no direction: it is heard centred.
  p = 128.0f;
  if (dist > 0.0f) {
    get_heading(&unit[SLOT_PLAYER].m, &camera.pos, pos, &h);
    p = 128.0f - 128.0f * h.x;
    if (p != p)
      p = 128.0f;
  }
  // Exactly on the right axis the formula gives 256; the mixer ends at 255.
  if (p < 0.0f)
    p = 0.0f;
  if (p > 255.0f)
    p = 255.0f;
  pan = (int)p;
  volume = (int)(2048.0f / (dist + 32.0f));

  play_sample(sample, volume, pan, 1000, 0);
}
