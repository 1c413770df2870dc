// Paletted pictures under valgrind: the library turns an 8-bit picture into
// the screen's depth through a palette of 256 entries, of which the file
// fills only those it carries.  Loaded the way the game loads them
// (picture_probe), no pixel may depend on memory nobody wrote.
#include <gtest/gtest.h>

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "command.h"
#include "filebytes.h"

namespace {

// An 8-bit picture of 7 x 5 pixels carrying `entries` palette entries and
// saying it uses `used` colours (0: all 256); its pixels index entries
// below `indexed`.
Bytes paletted(int entries, uint32_t used, int indexed)
{
  Bytes palette;
  for (int i = 0; i < entries; i++)
    palette.insert(palette.end(), {(unsigned char)(i * 7), (unsigned char)(i * 3), (unsigned char)(255 - i), 0});
  return bmp8_file(7, 5, palette, used, [indexed](int x, int y) { return (unsigned char)((x * 5 + y * 3) % indexed); });
}

struct PaletteCase {
  const char* name;
  Bytes file;
  const char* says;  // what the probe prints after the file's name
};

TEST(PictureMemcheck, NoUnwrittenPaletteEntryReachesThePicture)
{
  if (system("valgrind --version > /dev/null 2>&1") != 0)
    GTEST_SKIP() << "valgrind is not installed";
  const PaletteCase cases[] = {
      {"full", paletted(256, 0, 256), ": 7x5, 32 bits"},
      {"sixteen", paletted(16, 16, 16), ": 7x5, 32 bits"},
      {"two", paletted(2, 2, 2), ": 7x5, 32 bits"},
      {"sixteen-said-256", paletted(16, 0, 16), ": refused: palette has fewer entries"},
      {"none", paletted(0, 0, 16), ": refused: palette has fewer entries"},
      {"pixels-past-16", paletted(16, 16, 40), ": refused: a pixel's colour lies outside the palette"},
  };
  char dir[] = "/tmp/parallax-memcheck-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  std::string command = std::string("valgrind -q --error-exitcode=99 ") + PICTURE_PROBE;
  for (const PaletteCase& c : cases) {
    std::string path = std::string(dir) + "/" + c.name + ".bmp";
    FILE* f = fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(fwrite(c.file.data(), 1, c.file.size(), f), c.file.size());
    fclose(f);
    command += " " + path;
  }
  CommandOutput probe = run_command(command + " 2>&1");
  const std::string& out = probe.text;
  EXPECT_EQ(probe.status, 0) << "valgrind found something:\n" << out;
  for (const PaletteCase& c : cases)
    EXPECT_NE(out.find(std::string(dir) + "/" + c.name + ".bmp" + c.says), std::string::npos)
        << c.name << " in:\n" << out;
  EXPECT_EQ(system((std::string("rm -rf '") + dir + "'").c_str()), 0);
}

}  // namespace
