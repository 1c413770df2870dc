// A case that opens a window or starts the game must be one busy-check runs.
#include "windowlabel.h"

#include <stdlib.h>
#include <string.h>

#include <gtest/gtest.h>

void expect_window_label(const char* what)
{
  const char* label = getenv("PARALLAX_WINDOW_LABEL");
  if (label && strcmp(label, "0") == 0)
    ADD_FAILURE() << "this case " << what << " but has no CTest label `window`: name the helper that does so in "
                  << "WINDOW_HELPERS (tests/CMakeLists.txt), so that scripts/busy-check runs the case";
}
