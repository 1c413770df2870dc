// Sounds and pictures made from a file's bytes after our own header check:
// the sample is built by us from the checked fields and samples, the picture
// read by the library from those same bytes in memory.  Needs the library,
// but none of the game's state, so the fuzzers build it too.
#ifndef MEDIA_H
#define MEDIA_H

#include <stddef.h>
#include <allegro.h>

#include "headercheck.h"

// A sample holding the checked sound, in the library's format (unsigned
// samples: 16-bit ones with the sign bit flipped); NULL without memory.
SAMPLE* sample_of(const WavSound* sound);

// The sound in file[0..len), or NULL with *why when our check refuses it.
SAMPLE* sound_from_bytes(const unsigned char* file, size_t len, const char** why);

// The picture in file[0..len), or NULL with *why when our check refuses it
// (or the library cannot make it).  An 8-bit picture's colours come only
// from the palette entries the file carries.
BITMAP* picture_from_bytes(const unsigned char* file, size_t len, const char** why);

#endif
