// Model files for the loader's tests and the fuzzer's seeds, written by the
// generator's own 3DO writer.
#ifndef MODEL3DO_WRITER_H
#define MODEL3DO_WRITER_H

#include <string>
#include <vector>

#include "threedo_file.h"

// A small ship: a hull of two quadrilaterals and a triangle, with a camera,
// two emitters and an engine below it.  Used for truncation tests and as a
// fuzzer seed.
inline std::vector<WPart> sample_ship() {
  WPart hull = part3do("hull", 1);
  hull.verts = {{0, 0, 0}, {fix(1), 0, 0}, {fix(1), fix(1), 0}, {0, fix(1), 0},
                {fix(2), fix(1), 0}, {fix(2), 0, fix(-1)}};
  hull.polys = {{80, {0, 1, 2, 3}}, {85, {3, 2, 4, 5}}, {95, {0, 1, 5}}};
  WPart cam = part3do("camera", -1, 2);
  cam.pos[2] = fix(-3);
  WPart lemit = part3do("lemit", -1, 3);
  lemit.pos[0] = fix(-2);
  lemit.verts = {{0, 0, 0}, {fix(0.5), 0, 0}, {0, fix(0.5), 0}};
  lemit.polys = {{90, {0, 1, 2}}};
  WPart remit = part3do("remit", 4, -1);
  remit.pos[0] = fix(2);
  WPart engine = part3do("engine");
  engine.verts = {{0, 0, 0}, {0, fix(1), fix(1)}, {0, 0, fix(1)}};
  engine.polys = {{81, {0, 1, 2}}, {81, {2, 1}}};
  return {hull, cam, lemit, remit, engine};
}

#endif
