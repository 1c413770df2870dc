// Plays a sample through the library's running mixer with its data moved
// to the very end of a page followed by an inaccessible one: a mixer that
// reads one byte past the sample stops the program with SIGSEGV there and
// then, instead of reading whatever lies after it on the heap. Header-only,
// so the sound fuzzer can use it too.
#ifndef MIXERPLAY_H
#define MIXERPLAY_H

#include <string.h>
#include <sys/mman.h>
#include <time.h>
#include <unistd.h>
#include <allegro.h>
#include <allegro/internal/aintern.h>

// Waits, for up to `patience` seconds, until the mixer has put out
// `buffers` whole buffers while `s` plays at `pitch` (1000: as recorded),
// looped or once. False when the mixer does not run or does not get there.
inline bool play_guarded(SAMPLE* s, int pitch, bool loop, int buffers, double patience = 300.0)
{
  int mix = get_mixer_frequency();
  int buffer = get_mixer_buffer_length();
  if (!digi_driver || digi_driver->id == DIGI_NONE || mix <= 0 || buffer <= 0)
    return false;
  size_t bytes = (size_t)s->len * (s->stereo ? 2 : 1) * (size_t)(s->bits / 8);
  size_t page = (size_t)sysconf(_SC_PAGESIZE);
  size_t span = (bytes + page - 1) / page * page;
  unsigned char* map = (unsigned char*)mmap(NULL, span + page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS,
                                            -1, 0);
  if (map == MAP_FAILED)
    return false;
  mprotect(map + span, page, PROT_NONE);
  unsigned char* at = map + span - bytes;
  memcpy(at, s->data, bytes);
  void* own = s->data;
  s->data = at;

  // A silent sample at the mixer's own rate counts the frames mixed.
  int clock_len = mix * 2 > (buffers + 3) * buffer * 2 ? mix * 2 : (buffers + 3) * buffer * 2;
  SAMPLE* clock = create_sample(8, FALSE, mix, clock_len);
  memset(clock->data, 0x80, (size_t)clock_len);
  play_sample(s, 255, 128, pitch, loop ? TRUE : FALSE);
  play_sample(clock, 0, 128, 1000, FALSE);
  int voice = -1;
  for (int v = 0; v < VIRTUAL_VOICES && voice < 0; v++)
    if (voice_check(v) == clock)
      voice = v;
  struct timespec t0;
  clock_gettime(CLOCK_MONOTONIC, &t0);
  // Until the clock has counted `frames` more, or the patience ran out.
  auto mixed = [&](int frames) {
    int from = voice >= 0 ? voice_get_position(voice) : 0;
    struct timespec t;
    while (voice >= 0) {
      // A clock played to its end has counted them all.
      int now = voice_check(voice) == clock ? voice_get_position(voice) : -1;
      if (now < 0 || now - from >= frames)
        return true;
      clock_gettime(CLOCK_MONOTONIC, &t);
      if ((double)(t.tv_sec - t0.tv_sec) + (t.tv_nsec - t0.tv_nsec) / 1e9 > patience)
        return false;
      usleep(1000);
    }
    return false;
  };
  bool played = mixed(buffers * buffer);
  stop_sample(s);
  // The page goes only after the mixer has surely let go of the sample.
  mixed(2 * buffer);
  stop_sample(clock);
  destroy_sample(clock);
  s->data = own;
  munmap(map, span + page);
  return played;
}

#endif
