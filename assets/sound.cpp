// Sound samples, pictures and sound placed in space.
//
// A sample or picture that cannot be loaded is reported once, when it is
// loaded, and its table entry stays NULL: play_sound and play_3D_sound skip
// it, and the cockpit leaves a missing picture out.
#include "sound.h"

#include <stdio.h>
#include <allegro.h>

#include "variablen.h"
#include "motion.h"

static const char* sound_files[8] = {
  "sounds/hum.wav",
  "sounds/fusion.wav",
  "sounds/lashit2.wav",
  "sounds/shieldhit2.wav",
  "sounds/Smash_TV_rakete.wav",
  "sounds/c64explode.wav",
  "sounds/Katakis12.wav",
  "sounds/wolf_fire_hit.wav",
};

// Beyond this distance an event in space is not heard at all.
#define HEARING_RANGE 400.0f

// Allegro is running only after allegro_init succeeded; without it,
// install_sound and load_bitmap dereference the missing system driver.
static bool allegro_running(void)
{
  return system_driver != NULL;
}

void init_sound(void)
{
  int i;

  if (!allegro_running()) {
    printf("Error initializing sound card");
    fflush(stdout);
    return;
  }

  if (install_sound(DIGI_AUTODETECT, MIDI_NONE, NULL) < 0) {
    printf("Error initializing sound card");
    fflush(stdout);
  }

  for (i = 0; i < 8; i++) {
    sound[i] = load_wav(sound_files[i]);
    if (!sound[i])
      printf("Konnte Sound %s nicht laden\n", sound_files[i]);
  }
  fflush(stdout);
}

void destroy_samples(void)
{
  int i;

  for (i = 0; i < 8; i++) {
    if (sound[i])
      destroy_sample(sound[i]);
    sound[i] = NULL;
  }
}

static BITMAP* load_picture(const char* file)
{
  BITMAP* b = load_bitmap(file, NULL);
  if (!b)
    printf("Konnte Bild %s nicht laden\n", file);
  return b;
}

void load_bitmaps(void)
{
  if (!allegro_running()) {
    printf("Konnte Bilder nicht laden: Allegro laeuft nicht\n");
    fflush(stdout);
    return;
  }

  bmp = load_picture("cockpit.bmp");
  logo[0] = load_picture("logo1.bmp");
  logo[1] = load_picture("logo2.bmp");
  logo[2] = load_picture("logo3.bmp");
  rauschen = load_picture("rauschen.bmp");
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
  free_picture(&logo[0]);
  free_picture(&logo[1]);
  free_picture(&logo[2]);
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
    get_heading(&unit[0].m, &camera.pos, pos, &h);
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
