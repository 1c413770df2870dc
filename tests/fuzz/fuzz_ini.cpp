// libFuzzer entry for the init.ini reader: every input is read as a whole
// init.ini into a fresh record, and the set-up must be one the views can
// use: every key inside its range, the derived values finite and sane.
// UndefinedBehaviorSanitizer watches every conversion on the way.
// Built and run by build_and_run.sh.
#include <math.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <initializer_list>

#include "inputINI.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // the reader's messages would drown the fuzzer's own output
  if (!getenv("FUZZ_VERBOSE") && !freopen("/dev/null", "w", stdout)) return 0;
  return 0;
}

static const char* fault(const INIT& i) {
  if (!(i.aa >= 0.03f && i.aa <= 0.09f)) return "eye separation outside 0.03..0.09";
  if (!(i.mb >= 0.1f && i.mb <= 10.0f)) return "monitor width outside 0.1..10";
  if (!(i.db >= 0.2f && i.db <= 20.0f)) return "monitor distance outside 0.2..20";
  if (!(i.near_clip > 0.0f && i.near_clip < i.far_clip)) return "not 0 < near < far";
  if (!(i.db < i.far_clip)) return "the monitor lies beyond the far plane";
  if (!isfinite(i.far_clip)) return "far plane not finite";
  for (short b : {i.farbtiefe, i.z_puffer})
    if (b != 16 && b != 24 && b != 32) return "bits not 16, 24 or 32";
  bool mode = (i.aufl_w == 640 && i.aufl_h == 480) || (i.aufl_w == 800 && i.aufl_h == 600) ||
              (i.aufl_w == 1024 && i.aufl_h == 768);
  if (!mode) return "not one of the three screen modes";
  if (!(i.an == i.aa / 2.0f)) return "half eye separation";
  if (!(i.zoom > 0.0f && i.zoom < 180.0f)) return "front-view angle not inside 0..180 degrees";
  if (!(isfinite(i.ppm) && i.ppm > 0.0f)) return "pixels per metre";
  if (!(i.aap > 0 && i.aap < i.aufl_w)) return "eye separation in pixels";
  if (!(isfinite(i.aspect) && i.aspect > 0.0f)) return "aspect";
  return NULL;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FILE* in = tmpfile();
  if (!in || (size && fwrite(data, 1, size, in) != size)) {
    perror("fuzz_ini: writing the input");
    abort();
  }
  rewind(in);
  INIT init;
  memset(&init, 0, sizeof(init));
  read_ini(in, &init);
  fclose(in);
  const char* f = fault(init);
  if (f) {
    fprintf(stderr, "fuzz_ini: %s\n", f);
    abort();
  }
  return 0;
}
