// init.ini text read through the game's own reader.
#include "initext.h"

#include <stdio.h>
#include <string.h>

#include <gtest/gtest.h>

// Puts the text into a temporary file, runs read_ini over it with stdout captured, and hands back
// the filled record.
INIT parse_ini(const std::string& text, std::string* printed, const INIT* start)
{
  INIT ini;
  memset(&ini, 0, sizeof(ini));
  if (start)
    ini = *start;
  FILE* f = tmpfile();
  if (!f) {
    ADD_FAILURE() << "no temporary file for the init.ini text";
    return ini;
  }
  fwrite(text.data(), 1, text.size(), f);
  // Writing left the position at the end of the file, where the reader would find nothing.
  rewind(f);
  testing::internal::CaptureStdout();
  read_ini(f, &ini);
  std::string out = testing::internal::GetCapturedStdout();
  fclose(f);
  if (printed)
    *printed = out;
  return ini;
}
