// Sounds and pictures from checked bytes.
//
// Sounds never reach the library's WAV reader: it reads on past the first
// "data" chunk to the end of the file, where a second format or data chunk
// would change the rate or the length of what was checked.  The sample is
// made here, from the fields and bytes our check read, and made long enough
// for the mixer to loop it (loop_safe_frames).  Pictures go to the
// library's BMP reader, from memory, over exactly the checked bytes.
#include "media.h"

#include <stdio.h>
#include <string.h>
#include <allegro.h>

size_t loop_safe_frames(int rate, int mixer_rate)
{
  if (mixer_rate <= 0 || rate <= 0)
    return 1;
  // The largest step, rounded up, and one frame to spare.
  long long step = (long long)rate * MAX_SOUND_PITCH;
  long long per = 1000LL * mixer_rate;
  return (size_t)((step + per - 1) / per) + 1;
}

size_t sample_frames(const WavSound* s, int mixer_rate)
{
  size_t need = loop_safe_frames(s->rate, mixer_rate);
  if (s->frames == 0 || s->frames >= need)
    return s->frames;
  return (need + s->frames - 1) / s->frames * s->frames;
}

SAMPLE* sample_of(const WavSound* s)
{
  // The mixer's rate is known once the sound system runs; without it
  // nothing is ever mixed and the sound stays as it is.
  size_t frames = sample_frames(s, digi_driver && digi_driver->id != DIGI_NONE ? get_mixer_frequency() : 0);
  // Stereo is the library's TRUE (-1), as its own reader marks it.
  SAMPLE* spl = create_sample(s->bits, s->channels == 2 ? TRUE : FALSE, s->rate, (int)frames);
  if (!spl)
    return NULL;
  size_t values = s->frames * (size_t)s->channels;
  if (s->bits == 8) {
    // 8-bit WAV samples are unsigned, as the library keeps them.
    memcpy(spl->data, s->samples, values);
  } else {
    // 16-bit WAV samples are signed little-endian; the library keeps them
    // unsigned, in the machine's order.
    unsigned short* out = (unsigned short*)spl->data;
    for (size_t k = 0; k < values; k++)
      out[k] = (unsigned short)((s->samples[2 * k] | s->samples[2 * k + 1] << 8) ^ 0x8000);
  }
  // A sound too short for the mixer to loop is repeated whole until it is
  // long enough: looped it sounds the same, played once it lasts a few
  // frames more of itself (well under a millisecond).
  size_t value_bytes = (size_t)s->bits / 8;
  unsigned char* data = (unsigned char*)spl->data;
  for (size_t at = values; at < frames * (size_t)s->channels; at += values)
    memcpy(data + at * value_bytes, data, values * value_bytes);
  return spl;
}

SAMPLE* sound_from_bytes(const unsigned char* file, size_t len, const char** why)
{
  WavSound s;
  if (!wav_read(file, len, &s, why))
    return NULL;
  SAMPLE* spl = sample_of(&s);
  if (!spl)
    *why = "no memory for the sample";
  return spl;
}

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

BITMAP* picture_from_bytes(const unsigned char* file, size_t len, const char** why)
{
  if (!bmp_ok(file, len, why))
    return NULL;
  MemoryFile m = {file, (long)len, 0};
  PACKFILE* pf = pack_fopen_vtable(&memory_vtable, &m);
  if (!pf) {
    *why = "no memory to read it";
    return NULL;
  }
  // The library converts an 8-bit picture to the screen's depth through a
  // palette of 256 entries but fills only those the file carries: the rest
  // start black here instead of whatever lay in memory.  Our check has made
  // sure no pixel uses them.
  PALETTE palette;
  memset(palette, 0, sizeof(palette));
  BITMAP* b = load_bmp_pf(pf, palette);
  pack_fclose(pf);
  if (!b)
    *why = "not read by the library";
  return b;
}
