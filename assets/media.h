// Sounds and pictures made from a file's bytes after our own header check:
// the sample is built by us from the checked fields and samples, the picture
// read by the library from those same bytes in memory.  Needs the library,
// but none of the game's state, so the fuzzers build it too.
#ifndef MEDIA_H
#define MEDIA_H

#include <stddef.h>
#include <allegro.h>

#include "headercheck.h"

// The highest frequency the game plays a sample at (1000: as recorded).
#define MAX_SOUND_PITCH 2000

// The fewest frames a sample of `rate` Hz must have for the library's mixer,
// running at `mixer_rate` Hz, to loop it at up to MAX_SOUND_PITCH. For each
// frame it puts out the mixer steps rate x pitch / 1000 / mixer_rate frames
// through the sample and, at the loop's end, goes back by the loop's length
// once: a loop shorter than one step runs on past the sample's end into
// whatever lies after it (one frame at 96 kHz looped by a 44.1 kHz mixer
// ends in SIGSEGV). 1 when no mixer runs (mixer_rate 0).
size_t loop_safe_frames(int rate, int mixer_rate);
// The frames the game's sample of `sound` holds: its own, or as many whole
// repeats of them as make it loop-safe for the mixer at `mixer_rate`.
size_t sample_frames(const WavSound* sound, int mixer_rate);

// A sample holding the checked sound, in the library's format (unsigned
// samples: 16-bit ones with the sign bit flipped), made loop-safe for the
// running mixer by repeating it whole (sample_frames); NULL without memory.
SAMPLE* sample_of(const WavSound* sound);

// The sound in file[0..len), or NULL with *why when our check refuses it.
SAMPLE* sound_from_bytes(const unsigned char* file, size_t len, const char** why);

// The picture in file[0..len), or NULL with *why when our check refuses it
// (or the library cannot make it).  An 8-bit picture's colours come only
// from the palette entries the file carries.
BITMAP* picture_from_bytes(const unsigned char* file, size_t len, const char** why);

#endif
