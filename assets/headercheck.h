// Our own readers of picture (BMP) and sound (WAV) headers, run on the
// file's bytes before anything else sees them.  They accept what the game
// loads safely and can use, nothing more, and say what they found: the
// sound is then built from exactly those fields and bytes, and the picture
// handed to the graphics library, whose BMP reader reads the same fields.
// Pure functions of the bytes, so they can be fuzzed.
#ifndef HEADERCHECK_H
#define HEADERCHECK_H

#include <stddef.h>

// Widths and heights a picture of the game may have.
#define MAX_PICTURE_SIDE 4096
// Sample rates a sound may have, in Hz.
#define MIN_SOUND_RATE 4000
#define MAX_SOUND_RATE 96000

// What a picture's header says.
struct BmpHeader {
  int width, height;  // pixels; rows stored bottom-up
  int bits;           // 8, 24 or 32 per pixel
  int palette;        // entries between the header and the pixels (8 bits: what they index)
  size_t pixels;      // where the first (bottom) row starts
  size_t stride;      // bytes per row, padded to four
};

// True when file[0..len) is a BMP the game loads: a 40-byte
// BITMAPINFOHEADER, width and height 1..MAX_PICTURE_SIDE (rows stored
// bottom-up), one plane, 8, 24 or 32 bits, no compression, at most 256
// palette entries, every pixel row inside the file.  An 8-bit picture
// carries the palette entries it says it uses (biClrUsed, 0 meaning all
// 256) and no pixel indexes an entry it does not carry.  Fills *header
// (when not NULL); otherwise false, and *why (when not NULL) says what is
// wrong.
bool bmp_read(const unsigned char* file, size_t len, BmpHeader* header, const char** why);
bool bmp_ok(const unsigned char* file, size_t len, const char** why);

// What a sound's first "fmt " and first "data" chunk say.
struct WavSound {
  int channels;                  // 1 or 2
  int bits;                      // 8 (unsigned) or 16 (signed) per sample
  int rate;                      // MIN_SOUND_RATE..MAX_SOUND_RATE Hz
  size_t frames;                 // whole frames in the data chunk, at least one
  const unsigned char* samples;  // the first frame, inside the file
};

// True when file[0..len) is a WAV the game plays: a RIFF/WAVE file whose
// chunks lie inside it (a chunk of odd size followed by its pad byte), a
// PCM "fmt " chunk (8 or 16 bits, 1 or 2 channels,
// MIN_SOUND_RATE..MAX_SOUND_RATE Hz, matching block size) before the first
// "data" chunk, which holds at least one whole frame.  Nothing after that
// chunk is read.  Fills *sound (when not NULL); otherwise false, with *why.
bool wav_read(const unsigned char* file, size_t len, WavSound* sound, const char** why);
bool wav_ok(const unsigned char* file, size_t len, const char** why);

#endif
