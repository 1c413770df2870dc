// Sound samples, pictures and sound placed in space.
//
// A sample or picture that cannot be loaded is reported once, when it is
// loaded, and its table entry stays NULL: play_sound and play_3D_sound skip
// it, and the cockpit leaves a missing picture out.
//
// The graphics library's readers trust the file, so a file is first read
// whole into memory (a regular file of at most a few MiB), checked by our
// own header check, and only then handed to the library, from memory: what
// was checked is exactly what the library reads.
#include "sound.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <allegro.h>

#include "datafile.h"
#include "headercheck.h"
#include "variablen.h"
#include "maths.h"

// A file's bytes as a read-only PACKFILE for the library's readers.
struct MemoryFile {
  const unsigned char* data;
  long size;
  long at;
};

static int mem_fclose(void*)
{
  return 0;
}

static int mem_getc(void* u)
{
  MemoryFile* m = (MemoryFile*)u;
  return m->at < m->size ? m->data[m->at++] : EOF;
}

static int mem_ungetc(int c, void* u)
{
  MemoryFile* m = (MemoryFile*)u;
  if (m->at <= 0 || c == EOF)
    return EOF;
  m->at--;
  return c;
}

static long mem_fread(void* p, long n, void* u)
{
  MemoryFile* m = (MemoryFile*)u;
  long left = m->size - m->at;
  if (n > left)
    n = left;
  if (n <= 0)
    return 0;
  memcpy(p, m->data + m->at, (size_t)n);
  m->at += n;
  return n;
}

static int mem_putc(int, void*)
{
  return EOF;
}
static long mem_fwrite(const void*, long, void*)
{
  return 0;
}

static int mem_fseek(void* u, int offset)
{
  MemoryFile* m = (MemoryFile*)u;
  if (offset < 0 || offset > m->size - m->at)
    return -1;
  m->at += offset;
  return 0;
}

static int mem_feof(void* u)
{
  MemoryFile* m = (MemoryFile*)u;
  return m->at >= m->size;
}

static int mem_ferror(void*)
{
  return 0;
}

static const PACKFILE_VTABLE memory_vtable = {
    mem_fclose, mem_getc, mem_ungetc, mem_fread, mem_putc, mem_fwrite, mem_fseek, mem_feof, mem_ferror,
};

// A sound or picture file, read whole and checked, as a PACKFILE over those
// same bytes for Allegro's reader; NULL with *why when it is refused (the
// caller names the file). The caller closes it and frees m->data.
static PACKFILE* open_checked(const char* file, bool (*check)(const unsigned char*, size_t, const char**),
                              MemoryFile* m, const char** why)
{
  DataFault fault;
  long size = 0;
  unsigned char* data = read_data_file(file, MAX_MEDIA_BYTES, &size, &fault);
  if (!data) {
    *why = fault == DATA_TOO_LARGE ? "larger than 4 MiB" : data_fault_text(fault);
    return NULL;
  }
  if (!check(data, (size_t)size, why)) {
    free(data);
    return NULL;
  }
  *m = MemoryFile{data, size, 0};
  PACKFILE* pf = pack_fopen_vtable(&memory_vtable, m);
  if (!pf)
    free(data);
  return pf;
}

SAMPLE* load_sound(const char* file)
{
  const char* why = "unreadable";
  MemoryFile m;
  SAMPLE* s = NULL;
  PACKFILE* pf = open_checked(file, wav_ok, &m, &why);
  if (pf) {
    s = load_wav_pf(pf);
    pack_fclose(pf);
    free((void*)m.data);
  }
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
  MemoryFile m;
  BITMAP* b = NULL;
  PACKFILE* pf = open_checked(file, bmp_ok, &m, &why);
  if (pf) {
    b = load_bmp_pf(pf, NULL);
    pack_fclose(pf);
    free((void*)m.data);
  }
  if (!b)
    printf("Konnte Bild %s nicht laden: %s\n", file, why);
  return b;
}

void load_bitmaps(void)
{
  if (!allegro_running()) {
    printf("Konnte Bilder nicht laden: Allegro laeuft nicht\n");
    fflush(stdout);
    return;
  }

  bmp = load_picture(picture_files[PICTURE_COCKPIT]);
  logo[PARTY_PLAYER] = load_picture(picture_files[PICTURE_LOGO_PLAYER]);
  logo[PARTY_ENEMY] = load_picture(picture_files[PICTURE_LOGO_ENEMY]);
  logo[PARTY_NEUTRAL] = load_picture(picture_files[PICTURE_LOGO_NEUTRAL]);
  rauschen = load_picture(picture_files[PICTURE_RAUSCHEN]);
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
