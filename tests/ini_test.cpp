// The init.ini reader: syntax, keywords, derived viewing values, bad input.
#include <gtest/gtest.h>

#include <math.h>
#include <stdio.h>
#include <string.h>
#include <string>

#include "inputINI.h"

namespace {

// Reads `text` as a whole init.ini into a fresh record.
INIT parse(const std::string& text, std::string* out = nullptr)
{
  INIT ini;
  memset(&ini, 0, sizeof(ini));
  FILE* f = tmpfile();
  fwrite(text.data(), 1, text.size(), f);
  rewind(f);
  testing::internal::CaptureStdout();
  read_ini(f, &ini);
  std::string printed = testing::internal::GetCapturedStdout();
  fclose(f);
  if (out)
    *out = printed;
  return ini;
}

const char* kBase = "eyeseperation=0.065;\nmonitorwidth=0.32;\nmonitordistance=0.55;\n"
                    "colordepth=32;\nz-buffer=24;\nnearclip=0.5;\nfarclip=5000;\n";

struct LineCase {
  const char* line;
  float INIT::*ffield;
  short INIT::*sfield;
  float expect;
};

class IniLine : public testing::TestWithParam<LineCase> {};

TEST_P(IniLine, SetsTheField)
{
  const LineCase& c = GetParam();
  INIT ini = parse(std::string(kBase) + c.line + "\n");
  if (c.ffield)
    EXPECT_FLOAT_EQ(ini.*(c.ffield), c.expect) << c.line;
  else
    EXPECT_EQ(ini.*(c.sfield), (short)c.expect) << c.line;
}

INSTANTIATE_TEST_SUITE_P(
    Examples, IniLine,
    testing::Values(
        LineCase{"Z-Buffer = 24 ;", nullptr, &INIT::z_puffer, 24},
        LineCase{"z-buffer=16;", nullptr, &INIT::z_puffer, 16},
        LineCase{"farclipping=5000;", &INIT::far_clip, nullptr, 5000},
        LineCase{"nearclip=0.1; near plane", &INIT::near_clip, nullptr, 0.1f},
        LineCase{"nearclip2=0.25;", &INIT::near_clip, nullptr, 0.25f},
        LineCase{"EYESEPERATION = 0.07 ;", &INIT::aa, nullptr, 0.07f},
        LineCase{"colordepth=16;", nullptr, &INIT::farbtiefe, 16},
        LineCase{"monitordistance=0.6;", &INIT::db, nullptr, 0.6f},
        LineCase{"remark=anything;", &INIT::aa, nullptr, 0.065f}));

struct ResolutionCase {
  const char* lines;
  short w, h;
};

class IniResolution : public testing::TestWithParam<ResolutionCase> {};

TEST_P(IniResolution, LastSelectedWins)
{
  const ResolutionCase& c = GetParam();
  INIT ini = parse(std::string(kBase) + c.lines);
  EXPECT_EQ(ini.aufl_w, c.w) << c.lines;
  EXPECT_EQ(ini.aufl_h, c.h) << c.lines;
}

INSTANTIATE_TEST_SUITE_P(
    Examples, IniResolution,
    testing::Values(ResolutionCase{"", 640, 480},
                    ResolutionCase{"resolution800x600=0;\n", 640, 480},
                    ResolutionCase{"resolution800x600=1;\n", 800, 600},
                    ResolutionCase{"resolution800x600=1;\nresolution640x480=1;\n", 640, 480},
                    ResolutionCase{"resolution1024x768=1;\n", 1024, 768},
                    ResolutionCase{"Resolution1024X768 = 1 ;\n", 1024, 768}));

TEST(IniDerived, FollowsTheViewingGeometry)
{
  INIT ini = parse("eyeseperation=0.0625;\nmonitorwidth=0.3125;\nmonitordistance=0.5;\n"
                   "colordepth=32;\nz-buffer=24;\nnearclip=1;\nfarclip=3000;\n");
  EXPECT_FLOAT_EQ(ini.an, 0.03125f);
  EXPECT_FLOAT_EQ(ini.ppm, 2048.0f);
  EXPECT_EQ(ini.aap, 128);
  EXPECT_FLOAT_EQ(ini.aspect, 768.0f / 367.0f);
  // 57.0, not 57.2958, turns radians into degrees.
  EXPECT_FLOAT_EQ(ini.zoom, (float)(2.0 * atan((0.3125 / 2.0 + 0.03125) / 0.5) * 57.0));
}

TEST(IniDerived, EyeSeparationInPixelsIsTruncated)
{
  // 0.0634277 * 2048 = 129.9: truncated to 129, not rounded.
  INIT ini = parse("eyeseperation=0.06342773;\nmonitorwidth=0.3125;\nmonitordistance=0.5;\n"
                   "colordepth=32;\nz-buffer=24;\nnearclip=1;\nfarclip=3000;\n");
  EXPECT_EQ(ini.aap, 129);
}

TEST(IniMessages, UnknownKeyOnTheLastLineIsReportedOnce)
{
  std::string out;
  parse(std::string(kBase) + "Bogus Key=1;\n", &out);
  EXPECT_EQ(out, "!!! 'boguskey' unbekannt !!!\n");
}

TEST(IniMessages, AtSignIsLoweredToBackquote)
{
  std::string out;
  parse(std::string(kBase) + "A@B=1;", &out);
  EXPECT_EQ(out, "!!! 'a`b' unbekannt !!!\n");
}

// Bad input never leaves a value the projections divide by at zero, never
// produces a NaN, and never reads past a line.
struct BrokenCase {
  const char* name;
  std::string text;
  const char* message;  // part of what the player is told, or "" for nothing
};

class IniBroken : public testing::TestWithParam<BrokenCase> {};

TEST_P(IniBroken, GivesASaneViewAndSaysWhy)
{
  const BrokenCase& c = GetParam();
  std::string out;
  INIT ini = parse(c.text, &out);
  EXPECT_GT(ini.mb, 0.0f);
  EXPECT_GT(ini.db, 0.0f);
  EXPECT_GT(ini.far_clip, 0.0f);
  EXPECT_GT(ini.near_clip, 0.0f);
  EXPECT_GT(ini.farbtiefe, 0);
  EXPECT_GT(ini.z_puffer, 0);
  EXPECT_TRUE(isfinite(ini.zoom) && isfinite(ini.ppm) && isfinite(ini.aspect) && isfinite(ini.an));
  EXPECT_NE(out.find(c.message), std::string::npos) << c.name << " printed:\n" << out;
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, IniBroken,
    testing::Values(
        BrokenCase{"Empty", "", "'monitorwidth' is missing"},
        BrokenCase{"NoEquals", std::string(kBase) + "monitorwidth 0.3;\n", "has no '='"},
        BrokenCase{"NoSemicolon", "monitorwidth=0.3\nmonitordistance=0.5\n", "'colordepth' is missing"},
        BrokenCase{"Long", std::string(kBase) + std::string(300, 'x') + "=1;\n", "longer than 255"},
        BrokenCase{"NotANumber", std::string(kBase) + "monitorwidth=wide;\n", "'monitorwidth' is missing"},
        BrokenCase{"Nan", std::string(kBase) + "monitordistance=nan;\n", "'monitordistance' is missing"},
        BrokenCase{"Zero", std::string(kBase) + "monitordistance=0;\n", "'monitordistance' is missing"},
        BrokenCase{"OnlyBlanks", "   \n\n  \n", "'monitordistance' is missing"}),
    [](const testing::TestParamInfo<BrokenCase>& i) { return std::string(i.param.name); });

TEST(IniBroken, ValueWithoutSemicolonRunsToTheLineEnd)
{
  INIT ini = parse(std::string(kBase) + "farclip=3456\r\n");
  EXPECT_FLOAT_EQ(ini.far_clip, 3456.0f);
}

TEST(IniBroken, OverlongLineDoesNotLeakIntoTheNext)
{
  // The remainder of a 300-character line must not be read as a line of its own.
  std::string out;
  INIT ini = parse(std::string(kBase) + std::string(290, 'a') + "farclip=2500;\nfarclip=7777;\n", &out);
  EXPECT_FLOAT_EQ(ini.far_clip, 7777.0f);
  EXPECT_EQ(out.find("unbekannt"), std::string::npos) << out;
}

TEST(IniFile, MissingFileSaysSoAndFallsBack)
{
  INIT ini;
  memset(&ini, 0, sizeof(ini));
  testing::internal::CaptureStderr();
  testing::internal::CaptureStdout();
  lese_ini("no-such-dir/init.ini", &ini);
  std::string out = testing::internal::GetCapturedStdout();
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(err, " Konnte Quelldatei nicht finden \n");
  EXPECT_NE(out.find("not found"), std::string::npos);
  EXPECT_EQ(ini.aufl_w, 640);
  EXPECT_EQ(ini.aufl_h, 480);
  EXPECT_GT(ini.db, 0.0f);
  EXPECT_TRUE(isfinite(ini.zoom));
  EXPECT_TRUE(ini.keyboard_stick);
}

TEST(IniFile, ShippedFileIsReadWithoutComplaint)
{
  INIT ini;
  memset(&ini, 0, sizeof(ini));
  testing::internal::CaptureStdout();
  lese_ini(PARALLAX_DATA_DIR "/init.ini", &ini);
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out, "");
  EXPECT_NEAR(ini.aa, 0.065f, 0.01f);
  EXPECT_EQ(ini.farbtiefe, 32);
  EXPECT_EQ(ini.z_puffer, 24);
  // The monitor's proportions match the 3D view's, so circles stay round.
  EXPECT_NEAR(ini.mb / 0.1835f, 640.0f / 367.0f, 0.02f);
  EXPECT_GE(ini.far_clip, 2000.0f);
}

TEST(IniKeyboardStick, CanBeSwitchedOff)
{
  EXPECT_TRUE(parse(kBase).keyboard_stick);
  EXPECT_FALSE(parse(std::string(kBase) + "keyboardstick=0;\n").keyboard_stick);
}

}  // namespace
