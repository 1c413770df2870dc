// Loads pictures the way the game does (read whole, checked, read by the
// library from memory, converted to 32 bits) and prints, for each file,
// its size, its depth and a sum over every pixel, or why it was refused.
// Run under valgrind by picture_memcheck_test: any palette entry the file
// did not carry would reach the sum uninitialised.
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <allegro.h>

#include "datafile.h"
#include "media.h"

int main(int argc, char** argv)
{
  if (install_allegro(SYSTEM_NONE, &errno, atexit) != 0) {
    fprintf(stderr, "picture_probe: no Allegro\n");
    return 2;
  }
  set_color_depth(32);
  set_color_conversion(COLORCONV_TOTAL);
  for (int i = 1; i < argc; i++) {
    long size = 0;
    DataFault fault;
    const char* why = "unreadable";
    unsigned char* data = read_data_file(argv[i], MAX_MEDIA_BYTES, &size, &fault);
    BITMAP* b = data ? picture_from_bytes(data, (size_t)size, &why) : NULL;
    free(data);
    if (!b) {
      printf("%s: refused: %s\n", argv[i], data ? why : data_fault_text(fault));
      continue;
    }
    unsigned long sum = 0;
    for (int y = 0; y < b->h; y++)
      for (int x = 0; x < b->w; x++)
        sum = sum * 31 + (unsigned long)getpixel(b, x, y);
    printf("%s: %dx%d, %d bits, sum %lx\n", argv[i], b->w, b->h, bitmap_color_depth(b), sum);
    destroy_bitmap(b);
  }
  return 0;
}
