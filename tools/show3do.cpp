// Prints the part tree of a 3DO model file as the game loads it.
//
//   show3do <file.3do>
#include <stdio.h>

#include "input3DO.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: %s <file.3do>\n", argv[0]);
    return 2;
  }
  MODEL model = {};
  lese_3do(&model, argv[1]);
  zeige_daten();
  return 0;
}
