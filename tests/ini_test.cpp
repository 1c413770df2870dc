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

// Every key has a plausible range; a value outside it is reported by name and
// the default set-up's value used, so no number makes the view blind or the
// derived values undefined.
struct RangeCase {
  const char* name;
  const char* lines;
  float INIT::*ffield;
  short INIT::*sfield;
  float expect;         // the value the field ends with
  const char* message;  // part of what the player is told, "" for nothing
};

class IniRange : public testing::TestWithParam<RangeCase> {};

TEST_P(IniRange, OutsideIsReportedByNameAndTheDefaultUsed)
{
  const RangeCase& c = GetParam();
  std::string out;
  INIT ini = parse(std::string(kBase) + c.lines, &out);
  if (c.ffield)
    EXPECT_FLOAT_EQ(ini.*(c.ffield), c.expect) << c.lines;
  else
    EXPECT_EQ(ini.*(c.sfield), (short)c.expect) << c.lines;
  if (*c.message)
    EXPECT_NE(out.find(c.message), std::string::npos) << c.name << " printed:\n" << out;
  else
    EXPECT_EQ(out, "") << c.name;
  EXPECT_TRUE(isfinite(ini.zoom) && ini.zoom > 0.0f && ini.zoom < 180.0f) << ini.zoom;
  EXPECT_GT(ini.aap, 0);
  EXPECT_LT(ini.aap, ini.aufl_w);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, IniRange,
    testing::Values(
        RangeCase{"EyesHuge", "eyeseperation=1e7;\n", &INIT::aa, nullptr, 0.065f, "'eyeseperation' = 1e+07 is outside"},
        RangeCase{"EyesNegative", "eyeseperation=-1;\n", &INIT::aa, nullptr, 0.065f, "'eyeseperation' = -1 is outside"},
        RangeCase{"EyesJustBelow", "eyeseperation=0.0299;\n", &INIT::aa, nullptr, 0.065f, "'eyeseperation'"},
        RangeCase{"EyesLowest", "eyeseperation=0.03;\n", &INIT::aa, nullptr, 0.03f, ""},
        RangeCase{"EyesHighest", "eyeseperation=0.09;\n", &INIT::aa, nullptr, 0.09f, ""},
        RangeCase{"EyesBeyondFloat", "eyeseperation=1e40;\n", &INIT::aa, nullptr, 0.065f, "'eyeseperation' = inf"},
        RangeCase{"MonitorTiny", "monitorwidth=1e-45;\n", &INIT::mb, nullptr, 0.32f, "'monitorwidth'"},
        RangeCase{"MonitorSmall", "monitorwidth=1e-10;\n", &INIT::mb, nullptr, 0.32f, "'monitorwidth' = 1e-10 is outside"},
        RangeCase{"MonitorWall", "monitorwidth=10;\n", &INIT::mb, nullptr, 10.0f, ""},
        RangeCase{"MonitorHuge", "monitorwidth=1e38;\n", &INIT::mb, nullptr, 0.32f, "'monitorwidth'"},
        RangeCase{"DistanceClose", "monitordistance=0.19;\n", &INIT::db, nullptr, 0.55f, "'monitordistance'"},
        RangeCase{"DistanceFar", "monitordistance=20;\n", &INIT::db, nullptr, 20.0f, ""},
        RangeCase{"DistanceInfinite", "monitordistance=inf;\n", &INIT::db, nullptr, 0.55f, "'monitordistance'"},
        RangeCase{"ColourDepth1e40", "colordepth=1e40;\n", nullptr, &INIT::farbtiefe, 32, "'colordepth' is not 16, 24 or 32"},
        RangeCase{"ColourDepth8", "colordepth=8;\n", nullptr, &INIT::farbtiefe, 32, "'colordepth'"},
        RangeCase{"ColourDepthFraction", "colordepth=24.5;\n", nullptr, &INIT::farbtiefe, 32, "'colordepth'"},
        RangeCase{"ColourDepth24", "colordepth=24;\n", nullptr, &INIT::farbtiefe, 24, ""},
        RangeCase{"ColourDepthWraps", "colordepth=65560;\n", nullptr, &INIT::farbtiefe, 32, "'colordepth'"},
        RangeCase{"DepthBits12", "z-buffer=12;\n", nullptr, &INIT::z_puffer, 24, "'z-buffer'"},
        RangeCase{"DepthBits16", "z-buffer=16;\n", nullptr, &INIT::z_puffer, 16, ""},
        RangeCase{"NearBeyondFar", "nearclip=9000;\nfarclip=1e-30;\n", &INIT::near_clip, nullptr, 0.5f, "'nearclip' = 9000"},
        RangeCase{"FarBeforeNear", "nearclip=9000;\nfarclip=1e-30;\n", &INIT::far_clip, nullptr, 5000.0f, "'farclip' = 1e-30"},
        RangeCase{"FarCutsTheStation", "farclip=1000;\n", &INIT::far_clip, nullptr, 5000.0f, "'farclip'"},
        RangeCase{"NearNegative", "nearclip=-0.5;\n", &INIT::near_clip, nullptr, 0.5f, "'nearclip'"},
        RangeCase{"NearSmallest", "nearclip=0.01;\n", &INIT::near_clip, nullptr, 0.01f, ""},
        RangeCase{"FarLargest", "farclip=100000;\n", &INIT::far_clip, nullptr, 100000.0f, ""}),
    [](const testing::TestParamInfo<RangeCase>& i) { return std::string(i.param.name); });

TEST(IniRange, HugeNumbersEverywhereGiveTheDefaultSetUp)
{
  std::string out;
  INIT ini = parse("eyeseperation=1e38;\nmonitorwidth=1e38;\nmonitordistance=1e38;\ncolordepth=1e38;\n"
                   "z-buffer=1e38;\nnearclip=1e38;\nfarclip=1e38;\nresolution1024x768=1;\n", &out);
  EXPECT_FLOAT_EQ(ini.aa, 0.065f);
  EXPECT_FLOAT_EQ(ini.mb, 0.32f);
  EXPECT_FLOAT_EQ(ini.db, 0.55f);
  EXPECT_FLOAT_EQ(ini.near_clip, 0.5f);
  EXPECT_FLOAT_EQ(ini.far_clip, 5000.0f);
  EXPECT_EQ(ini.farbtiefe, 32);
  EXPECT_EQ(ini.z_puffer, 24);
  for (const char* key : {"eyeseperation", "monitorwidth", "monitordistance", "colordepth", "z-buffer",
                          "nearclip", "farclip"})
    EXPECT_NE(out.find(std::string("'") + key + "'"), std::string::npos) << key << " in:\n" << out;
  EXPECT_EQ(ini.aap, (int)(0.065f * (1024.0f / 0.32f)));
}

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

// A FIFO would block the start, /dev/zero would never end: what is not a
// regular file of at most 64 KiB is named and the default set-up used.
TEST(IniFile, NoRegularFileOfPlausibleSizeGivesTheDefaultSetUp)
{
  struct Case {
    const char* how;  // makes "init.ini" in an empty directory
    const char* reason;
  };
  const Case cases[] = {{"mkfifo init.ini", "is not a regular file"},
                        {"ln -s /dev/zero init.ini", "is not a regular file"},
                        {"mkdir init.ini", "is not a regular file"},
                        {"yes 'eyeseperation=0.07;' | head -c 70000 > init.ini", "is larger than 64 KiB"}};
  for (const Case& c : cases) {
    char dir[] = "/tmp/parallax-ini-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    ASSERT_EQ(system((std::string("cd ") + dir + " && " + c.how).c_str()), 0);
    std::string path = std::string(dir) + "/init.ini";
    INIT ini;
    memset(&ini, 0, sizeof(ini));
    testing::internal::CaptureStdout();
    lese_ini(path.c_str(), &ini);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("'" + path + "' " + c.reason), std::string::npos) << c.how << ":\n" << out;
    EXPECT_FLOAT_EQ(ini.aa, 0.065f) << c.how;
    EXPECT_EQ(ini.aufl_w, 640);
    EXPECT_EQ(ini.farbtiefe, 32);
    EXPECT_TRUE(isfinite(ini.zoom));
    EXPECT_EQ(system((std::string("rm -rf ") + dir).c_str()), 0);
  }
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

// The generator writes init.ini as text of its own; it must say exactly
// what the reader falls back to without a file, the one default record.
TEST(IniFile, ShippedFileIsTheDefaultSetUp)
{
  INIT shipped, fallback;
  memset(&shipped, 0, sizeof(shipped));
  memset(&fallback, 0, sizeof(fallback));
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  lese_ini(PARALLAX_DATA_DIR "/init.ini", &shipped);
  lese_ini("no-such-dir/init.ini", &fallback);
  testing::internal::GetCapturedStderr();
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(fallback.aa, default_setup.aa);
  EXPECT_EQ(fallback.far_clip, default_setup.far_clip);
  EXPECT_EQ(shipped.aa, fallback.aa);
  EXPECT_EQ(shipped.mb, fallback.mb);
  EXPECT_EQ(shipped.db, fallback.db);
  EXPECT_EQ(shipped.an, fallback.an);
  EXPECT_EQ(shipped.zoom, fallback.zoom);
  EXPECT_EQ(shipped.ppm, fallback.ppm);
  EXPECT_EQ(shipped.aap, fallback.aap);
  EXPECT_EQ(shipped.aspect, fallback.aspect);
  EXPECT_EQ(shipped.near_clip, fallback.near_clip);
  EXPECT_EQ(shipped.far_clip, fallback.far_clip);
  EXPECT_EQ(shipped.aufl_w, fallback.aufl_w);
  EXPECT_EQ(shipped.aufl_h, fallback.aufl_h);
  EXPECT_EQ(shipped.farbtiefe, fallback.farbtiefe);
  EXPECT_EQ(shipped.z_puffer, fallback.z_puffer);
  EXPECT_EQ(shipped.keyboard_stick, fallback.keyboard_stick);
  EXPECT_EQ(shipped.mouse_stick, fallback.mouse_stick);
}

TEST(IniKeyboardStick, CanBeSwitchedOff)
{
  EXPECT_TRUE(parse(kBase).keyboard_stick);
  EXPECT_FALSE(parse(std::string(kBase) + "keyboardstick=0;\n").keyboard_stick);
}

}  // namespace
