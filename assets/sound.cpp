// Placeholder until this subsystem is built.
#include "sound.h"
#include "variablen.h"

void init_sound(void) {}
void destroy_samples(void) {}
void load_bitmaps(void) {}
void destroy_bitmaps(void) {}
void play_3D_sound(VECTOR* pos, SAMPLE* sample) { (void)pos; (void)sample; }
void play_sound(SAMPLE* sample, int vol, int pan, int freq, int loop) { (void)sample; (void)vol; (void)pan; (void)freq; (void)loop; }
