// libFuzzer entry for the 3DO model loader: every input is written to a
// file, loaded, and the loaded model must hold what drawing and collision
// rely on (see model3do_check.h); a refused file must leave an empty model.
// Built and run by build_and_run.sh.
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

#include "input3DO.h"
#include "model3do_check.h"
#include "cpu_limit.h"

static char path[256];

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // the loader's messages would drown the fuzzer's own output
  if (!getenv("FUZZ3DO_VERBOSE") && !freopen("/dev/null", "w", stdout)) return 0;
  const char* dir = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
  snprintf(path, sizeof(path), "%s/fuzz3do_XXXXXX", dir);
  int fd = mkstemp(path);
  if (fd < 0) {
    perror("fuzz_input3do: temp file");
    abort();
  }
  close(fd);
  atexit([] { unlink(path); });
  return 0;
}

static int one_input(const uint8_t* data, size_t size) {
  FILE* out = fopen(path, "wb");
  if (!out || (size && fwrite(data, 1, size, out) != size) || fclose(out) != 0) {
    perror("fuzz_input3do: writing the input");
    abort();
  }
  MODEL model = {};
  int r = lese_3do(&model, path);
  std::string fault = r == 0 ? check_model(model) : (model_is_empty(model) ? "" : "refused but not empty");
  if (r != 0 && r != -1) fault = "lese_3do returned " + std::to_string(r);
  if (!fault.empty()) {
    fprintf(stderr, "fuzz_input3do: %s\n", fault.c_str());
    abort();
  }
  free_3do(&model);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  cpu_limit_start();
  int r = one_input(data, size);
  cpu_limit_stop();
  return r;
}
