// Our own checks of picture (BMP) and sound (WAV) files, made on the file's
// bytes before the graphics library's readers see them.  They accept what the
// library reads safely and the game can use, nothing more: a damaged header
// is refused here instead of crashing inside the library.  Pure functions of
// the bytes, so they can be fuzzed.
#ifndef HEADERCHECK_H
#define HEADERCHECK_H

#include <stddef.h>

// Widths and heights a picture of the game may have.
#define MAX_PICTURE_SIDE 4096
// Sample rates a sound may have, in Hz.
#define MIN_SOUND_RATE 4000
#define MAX_SOUND_RATE 96000

// True when file[0..len) is a BMP the game loads: a 40-byte
// BITMAPINFOHEADER, width and height 1..MAX_PICTURE_SIDE (rows stored
// bottom-up), one plane, 8, 24 or 32 bits, no compression, at most 256
// palette entries, every pixel row inside the file.  Otherwise false, and
// *why (when not NULL) says what is wrong.
bool bmp_ok(const unsigned char* file, size_t len, const char** why);

// True when file[0..len) is a WAV the game plays: a RIFF/WAVE file whose
// chunks lie inside it, a PCM "fmt " chunk (8 or 16 bits, 1 or 2 channels,
// MIN_SOUND_RATE..MAX_SOUND_RATE Hz, matching block size) before a "data"
// chunk of at least one sample frame, and no odd-sized chunk before the
// data (the library does not skip the pad byte).  Otherwise false, with *why.
bool wav_ok(const unsigned char* file, size_t len, const char** why);

#endif
