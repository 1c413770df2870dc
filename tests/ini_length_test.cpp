// init.ini: where the 255-character line limit lies, what an over-long line
// gives, and what a file without an eye separation gives.
#include <gtest/gtest.h>

#include <string.h>
#include <string>

#include "initext.h"

namespace {

const char* kBase = "eyeseperation=0.065;\nmonitorwidth=0.32;\nmonitordistance=0.55;\n"
                    "colordepth=32;\nz-buffer=24;\nnearclip=0.5;\n";

// "farclip=2345;" padded with blanks to `length` characters.
std::string farclip_line(size_t length)
{
  std::string line = "farclip=2345;";
  line.resize(length, ' ');
  return line;
}

struct LengthCase {
  const char* name;
  size_t length;
  const char* end;  // what follows the line
  bool too_long;
};

// A line of more than 255 characters is reported with its number and none
// of it is taken: its key gets the default set-up's value (farclip 5000).
// The carriage return of a Windows line end does not count.
TEST(IniLineLength, OnlyMoreThan255CharactersAreTooLong)
{
  const LengthCase cases[] = {
      {"254 characters", 254, "\n", false},
      {"exactly 255 characters", 255, "\n", false},
      {"exactly 255 characters, last line without end", 255, "", false},
      {"exactly 255 characters and a Windows line end", 255, "\r\n", false},
      {"exactly 255 characters and a carriage return at the file end", 255, "\r", false},
      {"256 characters", 256, "\n", true},
      {"300 characters", 300, "\n", true},
      {"256 characters, last line without end", 256, "", true},
      {"256 characters and a Windows line end", 256, "\r\n", true},
  };
  for (const LengthCase& c : cases) {
    std::string out;
    // The line after it must be read as a line of its own in every case.
    std::string text = std::string(kBase) + farclip_line(c.length) + c.end;
    bool more = *c.end && strcmp(c.end, "\r") != 0;
    if (more)
      text += "z-buffer=16;\n";
    INIT ini = parse_ini(text, &out);
    const char* report = "init.ini: line 7 is longer than 255 characters and is ignored; 'farclip' uses 5000\n";
    EXPECT_EQ(out.find(report) != std::string::npos, c.too_long) << c.name << ": " << out;
    EXPECT_FLOAT_EQ(ini.far_clip, c.too_long ? 5000.0f : 2345.0f) << c.name;
    if (more) {
      EXPECT_EQ(ini.z_puffer, 16) << c.name;
    }
    EXPECT_EQ(out.find("unbekannt"), std::string::npos) << c.name << ": " << out;
  }
}

TEST(IniMissingKey, NoEyeSeparationFallsBackToTheDefaultEyesWithAMessage)
{
  std::string out;
  INIT ini = parse_ini("monitorwidth=0.32;\n", &out);
  // Every missing key, the eyes too, comes back as the default set-up's
  // value and is named on the console.
  EXPECT_FLOAT_EQ(ini.aa, 0.065f);
  EXPECT_FLOAT_EQ(ini.an, 0.0325f);
  EXPECT_GT(ini.aap, 0);
  EXPECT_NE(out.find("eyeseperation"), std::string::npos) << out;
  EXPECT_FLOAT_EQ(ini.db, 0.55f);
  EXPECT_NE(out.find("monitordistance"), std::string::npos) << out;
  EXPECT_FLOAT_EQ(ini.far_clip, 5000.0f);
}

}  // namespace
