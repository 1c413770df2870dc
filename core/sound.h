// Sound samples, pictures and sound placed in space.
#ifndef SOUND_H
#define SOUND_H

#include <allegro.h>
#include "input3DO.h"

void init_sound(void);
void destroy_samples(void);
void load_bitmaps(void);
// One sample or picture, read whole and checked by our own header reader;
// NULL, reported once with the file's name and the reason, when it is
// missing, unreadable, no regular file of at most 4 MiB, or refused.
SAMPLE* load_sound(const char* file);
BITMAP* load_picture(const char* file);
void destroy_bitmaps(void);
void play_3D_sound(VECTOR* pos, SAMPLE* sample);
// play_sample that skips a sample which failed to load.
void play_sound(SAMPLE* sample, int vol, int pan, int freq, int loop);

#endif
