// A new world: the sixteen models and the collision meshes, loaded and
// built once for the whole run, and the start scenario placed anew.
#include "loadworld.h"

#include <stdio.h>

#include "variablen.h"
#include "input3DO.h"
#include "meshes.h"
#include "world.h"

bool init_3d_world(void)
{
  static bool built = false;
  int i;

  if (!built) {
    for (i = 0; i < MODEL_COUNT; i++) {
      if (lese_3do(&model[i], model_files[i]) != 0) {
        printf("Parallax cannot use the model file \"%s\".\n", model_files[i]);
        fflush(stdout);
        return false;
      }
    }
    build_collision_meshes();
    built = true;
  }
  place_scenario();
  return true;
}
