// The init.ini reader: syntax, keywords, derived viewing values, bad input.
#include <gtest/gtest.h>

#include <math.h>
#include <string.h>
#include <string>

#include "initext.h"

namespace {

const char* kBase = "eyeseperation=0.065;\nmonitorwidth=0.32;\nmonitordistance=0.55;\n"
                    "colordepth=32;\nz-buffer=24;\nnearclip=0.5;\nfarclip=5000;\n";

// The field a case names by one of its member pointers holds `expect`
// (a switch: 1 for on).
void expect_field(const INIT& ini, float INIT::*f, short INIT::*s, bool INIT::*b, float expect,
                  const std::string& context)
{
  // The first pointer that is not null picks the comparison, in the order float, short, bool. The
  // bool branch is the fall-through, so a caller that passes null for b must set f or s, or a null
  // member pointer is dereferenced.
  if (f)
    EXPECT_FLOAT_EQ(ini.*f, expect) << context;
  else if (s)
    EXPECT_EQ(ini.*s, (short)expect) << context;
  else
    EXPECT_EQ(ini.*b, expect != 0.0f) << context;
}

// The reader said `message` ("": said nothing at all).
void expect_printed(const std::string& out, const char* message, const std::string& context)
{
  // The two branches differ in strictness. A message is searched for as a part of the output, so
  // other reports may surround it, while an empty message demands that the output is empty and so
  // fails on an unexpected complaint.
  if (*message)
    EXPECT_NE(out.find(message), std::string::npos) << context << " printed:\n" << out;
  else
    EXPECT_EQ(out, "") << context;
}

// Test names from the cases' own names.
template <class Case>
std::string case_name(const testing::TestParamInfo<Case>& i)
{
  // GoogleTest appends this to the test's name, so within one suite the names must be unique and
  // made of letters and digits, without blanks or dashes.
  return i.param.name;
}

// Just one of ffield and sfield is set in each case. The cases have no name of their own, so
// GoogleTest numbers them by their place in the list, and inserting one in the middle renumbers
// those after it.
struct LineCase {
  // Written without a line end, which the test adds.
  const char* line;
  float INIT::*ffield;
  short INIT::*sfield;
  float expect;
};

// The fixture adds nothing of its own; it ties the parameter type to the suite so that GetParam()
// returns a LineCase.
class IniLine : public testing::TestWithParam<LineCase> {};

TEST_P(IniLine, SetsTheField)
{
  const LineCase& c = GetParam();
  // The line is read after the same key in kBase, so a value that differs from kBase's shows that
  // the later line was taken.
  INIT ini = parse_ini(std::string(kBase) + c.line + "\n");
  expect_field(ini, c.ffield, c.sfield, nullptr, c.expect, c.line);
}

// Blanks and case in a key do not matter, and text after the semicolon is dropped: "nearclip=0.1;
// near plane" gives 0.1. A longer key that begins with a known one counts as that key, as
// nearclip2 shows by changing kBase's 0.5 to 0.25. The remark line must leave the eye separation
// at kBase's 0.065; what is printed about it is not checked here.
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

// Here lines holds complete lines with their line ends, since a case may need several of them in a
// given order.
struct ResolutionCase {
  const char* lines;
  short w, h;
};

class IniResolution : public testing::TestWithParam<ResolutionCase> {};

TEST_P(IniResolution, LastSelectedWins)
{
  const ResolutionCase& c = GetParam();
  // kBase names no resolution, so the size comes from the case's lines or, when none selects a
  // mode, from the default.
  INIT ini = parse_ini(std::string(kBase) + c.lines);
  EXPECT_EQ(ini.aufl_w, c.w) << c.lines;
  EXPECT_EQ(ini.aufl_h, c.h) << c.lines;
}

// A mode set to 0 selects nothing and leaves 640x480. With two modes set to 1 the later line
// decides, even when it is the smaller: 800x600 followed by 640x480 ends at 640x480.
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
  // Sixteenths and halves are exact in binary, so the expected values carry no rounding from the
  // input: 0.0625 is 1/16 and 0.3125 is 5/16. No resolution is given, so the width is the default
  // 640.
  INIT ini = parse_ini("eyeseperation=0.0625;\nmonitorwidth=0.3125;\nmonitordistance=0.5;\n"
                   "colordepth=32;\nz-buffer=24;\nnearclip=1;\nfarclip=3000;\n");
  // Half of the eye separation: 0.0625 / 2.
  EXPECT_FLOAT_EQ(ini.an, 0.03125f);
  // Pixels per metre: 640 / 0.3125 = 2048.
  EXPECT_FLOAT_EQ(ini.ppm, 2048.0f);
  // The eye separation in pixels: 0.0625 * 2048 = 128, with no fraction left over.
  EXPECT_EQ(ini.aap, 128);
  // The numerator equals the 640 pixels of width plus the 128 of the eye separation, so a change
  // of the eyes or of the monitor width moves the aspect too. This agrees with the zoom below,
  // whose half width is also widened by half the eye separation: 0.15625 + 0.03125 = 0.1875.
  EXPECT_FLOAT_EQ(ini.aspect, 768.0f / 367.0f);
  // 57.0, not 57.2958, turns radians into degrees.
  EXPECT_FLOAT_EQ(ini.zoom, (float)(2.0 * atan((0.3125 / 2.0 + 0.03125) / 0.5) * 57.0));
}

TEST(IniDerived, EyeSeparationInPixelsIsTruncated)
{
  // 0.0634277 * 2048 = 129.9: truncated to 129, not rounded.
  INIT ini = parse_ini("eyeseperation=0.06342773;\nmonitorwidth=0.3125;\nmonitordistance=0.5;\n"
                   "colordepth=32;\nz-buffer=24;\nnearclip=1;\nfarclip=3000;\n");
  // Rounding would give 130. The 128 of the test above is a whole number and could not tell the
  // two apart.
  EXPECT_EQ(ini.aap, 129);
}

TEST(IniMessages, UnknownKeyOnTheLastLineIsReportedOnce)
{
  std::string out;
  parse_ini(std::string(kBase) + "Bogus Key=1;\n", &out);
  // Comparing the whole output, not a part of it, is what proves "once": a last line handled twice
  // would print the message twice. The key is shown as the reader compares it, in lower case and
  // without its blank.
  EXPECT_EQ(out, "!!! 'boguskey' unbekannt !!!\n");
}

// Lowering a key adds 32 to the character code, and the range it covers includes '@': 64 + 32 =
// 96, the backquote. The text also ends without a line end, so the last line must be read without
// one.
TEST(IniMessages, AtSignIsLoweredToBackquote)
{
  std::string out;
  parse_ini(std::string(kBase) + "A@B=1;", &out);
  EXPECT_EQ(out, "!!! 'a`b' unbekannt !!!\n");
}

// Bad input never leaves a value the projections divide by at zero, never
// produces a NaN, and never reads past a line.
struct BrokenCase {
  const char* name;
  // The complete text of the file. Cases that need the other keys to be present put kBase in front
  // themselves; the rest leave keys out on purpose.
  std::string text;
  const char* message;  // part of what the player is told, or "" for nothing
};

class IniBroken : public testing::TestWithParam<BrokenCase> {};

// Checks bounds rather than exact values, so one body serves texts that break in different ways.
// The exact fallback values are the business of the IniRange and IniValue cases.
TEST_P(IniBroken, GivesASaneViewAndSaysWhy)
{
  const BrokenCase& c = GetParam();
  std::string out;
  INIT ini = parse_ini(c.text, &out);
  EXPECT_GT(ini.mb, 0.0f);
  EXPECT_GT(ini.db, 0.0f);
  EXPECT_GT(ini.far_clip, 0.0f);
  EXPECT_GT(ini.near_clip, 0.0f);
  EXPECT_GT(ini.farbtiefe, 0);
  EXPECT_GT(ini.z_puffer, 0);
  // ppm divides by the monitor width and zoom by the monitor distance, so a zero there would show
  // as an infinity or a NaN. isfinite refuses both, whereas a plain comparison with a NaN is just
  // false.
  EXPECT_TRUE(isfinite(ini.zoom) && isfinite(ini.ppm) && isfinite(ini.aspect) && isfinite(ini.an));
  // Unlike expect_printed, an empty message would match whatever is printed, so a case in this
  // suite needs a real text for this line to test something.
  EXPECT_NE(out.find(c.message), std::string::npos) << c.name << " printed:\n" << out;
}

// "Zero" shows that 0 counts as not given: the message says missing although kBase set the
// distance to 0.55 before. In "NoSemicolon" both values end at the line end, so the complaint is
// about a key the text does not hold. "Nan" needs a check of its own because the C library's
// number parsing accepts the word nan. "Long" has 303 characters.
INSTANTIATE_TEST_SUITE_P(
    Inputs, IniBroken,
    testing::Values(
        BrokenCase{"Empty", "", "'monitorwidth' is missing"},
        BrokenCase{"NoEquals", std::string(kBase) + "monitorwidth 0.3;\n", "has no '='"},
        BrokenCase{"NoSemicolon", "monitorwidth=0.3\nmonitordistance=0.5\n", "'colordepth' is missing"},
        BrokenCase{"Long", std::string(kBase) + std::string(300, 'x') + "=1;\n", "longer than 255"},
        BrokenCase{"NotANumber", std::string(kBase) + "monitorwidth=wide;\n",
                   "'monitorwidth' = 'wide' is not a number"},
        BrokenCase{"Nan", std::string(kBase) + "monitordistance=nan;\n", "'monitordistance' = 'nan' is not a number"},
        BrokenCase{"Zero", std::string(kBase) + "monitordistance=0;\n", "'monitordistance' is missing"},
        BrokenCase{"OnlyBlanks", "   \n\n  \n", "'monitordistance' is missing"}),
    case_name<BrokenCase>);

// Every key has a plausible range; a value outside it is reported by name and
// the default set-up's value used, so no number makes the view blind or the
// derived values undefined.
struct RangeCase {
  const char* name;
  // Read after kBase, so the refused value follows a good one for the same key.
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
  INIT ini = parse_ini(std::string(kBase) + c.lines, &out);
  expect_field(ini, c.ffield, c.sfield, nullptr, c.expect, c.lines);
  expect_printed(out, c.message, c.name);
  // zoom is an opening angle in degrees, so a usable view lies strictly between 0 and 180.
  EXPECT_TRUE(isfinite(ini.zoom) && ini.zoom > 0.0f && ini.zoom < 180.0f) << ini.zoom;
  // The separation is truncated to whole pixels, so a very wide monitor could bring it down to 0.
  // At the 10 m of "MonitorWall" there are 64 pixels per metre, and 0.065 * 64 = 4.16 still leaves
  // 4.
  EXPECT_GT(ini.aap, 0);
  EXPECT_LT(ini.aap, ini.aufl_w);
}

// Pairs of cases pin the limits: 0.0299 is refused and 0.03 taken without a word.
// "ColourDepthWraps" needs the check to come before the value is narrowed to a short: 65560 is
// 65536 + 24 and would wrap to a valid 24. Likewise 24.5 must not be cut to 24 first, and 1e40
// exceeds a float and is reported as inf. The two cases with near 9000 and far 1e-30 share their
// lines, so that both keys are seen to fall back separately.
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
    case_name<RangeCase>);

TEST(IniRange, HugeNumbersEverywhereGiveTheDefaultSetUp)
{
  std::string out;
  // Without kBase in front there is no earlier good value, so what the fields hold afterwards
  // comes from the defaults. The screen mode is valid and must survive the seven refused keys.
  INIT ini = parse_ini("eyeseperation=1e38;\nmonitorwidth=1e38;\nmonitordistance=1e38;\ncolordepth=1e38;\n"
                   "z-buffer=1e38;\nnearclip=1e38;\nfarclip=1e38;\nresolution1024x768=1;\n", &out);
  EXPECT_FLOAT_EQ(ini.aa, 0.065f);
  EXPECT_FLOAT_EQ(ini.mb, 0.32f);
  EXPECT_FLOAT_EQ(ini.db, 0.55f);
  EXPECT_FLOAT_EQ(ini.near_clip, 0.5f);
  EXPECT_FLOAT_EQ(ini.far_clip, 5000.0f);
  EXPECT_EQ(ini.farbtiefe, 32);
  EXPECT_EQ(ini.z_puffer, 24);
  // The quotes are part of the search, so a key counts as reported when its exact name appears,
  // not when it is a piece of a longer word.
  for (const char* key : {"eyeseperation", "monitorwidth", "monitordistance", "colordepth", "z-buffer",
                          "nearclip", "farclip"})
    EXPECT_NE(out.find(std::string("'") + key + "'"), std::string::npos) << key << " in:\n" << out;
  // 1024 / 0.32 is 3200 pixels per metre, and 0.065 of a metre is about 208 pixels. The expected
  // value is written as the float expression because truncation would turn a product just below
  // 208 into 207. It also shows that the width of the selected mode is used, not the default 640.
  EXPECT_EQ(ini.aap, (int)(0.065f * (1024.0f / 0.32f)));
}

// A value is a decimal number and nothing else. What is not (trailing
// characters, a decimal comma, NaN, infinity, hexadecimal, a NUL byte on the
// line) is reported with its line number, and the key gets the default
// set-up's value, also over what an earlier line said; a later line still
// wins.  Switches and screen modes take 0 or 1.
struct ValueCase {
  const char* name;
  // A std::string and not a char pointer, because some cases hold a NUL byte, at which a C string
  // would end.
  std::string lines;  // after kBase's seven lines: the first is line 8
  float INIT::*ffield;
  short INIT::*sfield;
  // Looked at when the two pointers above are null; expect is then 0 for off and anything else for
  // on.
  bool INIT::*bfield;
  float expect;
  const char* message;  // part of what the player is told, "" for nothing
};

class IniValue : public testing::TestWithParam<ValueCase> {};

TEST_P(IniValue, BrokenValuesAreReportedWithTheirLineAndGiveTheDefault)
{
  const ValueCase& c = GetParam();
  std::string out;
  // With these appended lines the same key may stand twice in the case itself, which is how
  // "BrokenAfterGoodGivesTheDefault" tells the default 5000 from the earlier 3000.
  INIT ini = parse_ini(std::string(kBase) + c.lines, &out);
  expect_field(ini, c.ffield, c.sfield, c.bfield, c.expect, c.name);
  expect_printed(out, c.message, c.name);
}

// Built with a count because a string made from the literal "\0" would be empty. Adding it to a
// literal gives a std::string that keeps the byte and what follows it.
const std::string kNul(1, '\0');

// The key ends at the first '=', so "3000=4000" is the value. A broken number gives the default,
// but a broken screen mode leaves the earlier one selected. A NUL line names its key when the key
// stands whole before the byte. In "NulInALongRemark" the line is 7 + 1 + 250 + 13 = 271
// characters, so its length is reported rather than the NUL. Blanks inside a value vanish, "2 500"
// being 2500, which is why a remark without a semicolon joins the number. Unprintable characters
// appear as '?'.
INSTANTIATE_TEST_SUITE_P(
    Values, IniValue,
    testing::Values(
        ValueCase{"TrailingLetters", "farclip=3000abc;\n", &INIT::far_clip, nullptr, nullptr, 5000,
                  "init.ini: line 8: 'farclip' = '3000abc' is not a number; 'farclip' uses 5000\n"},
        ValueCase{"FractionWithTrailingLetters", "eyeseperation=0.05abc;\n", &INIT::aa, nullptr, nullptr, 0.065f,
                  "line 8: 'eyeseperation' = '0.05abc' is not a number; 'eyeseperation' uses 0.065"},
        ValueCase{"DecimalComma", "monitorwidth=1,5;\n", &INIT::mb, nullptr, nullptr, 0.32f,
                  "line 8: 'monitorwidth' = '1,5' is not a number; 'monitorwidth' uses 0.32"},
        ValueCase{"NaN", "nearclip=NaN;\n", &INIT::near_clip, nullptr, nullptr, 0.5f,
                  "line 8: 'nearclip' = 'nan' is not a number"},
        ValueCase{"Infinity", "farclip=infinity;\n", &INIT::far_clip, nullptr, nullptr, 5000,
                  "line 8: 'farclip' = 'infinity' is not a number"},
        ValueCase{"Hexadecimal", "colordepth=0x10;\n", nullptr, &INIT::farbtiefe, nullptr, 32,
                  "line 8: 'colordepth' = '0x10' is not a number; 'colordepth' uses 32"},
        ValueCase{"BitsWithTrailingLetters", "z-buffer=16bit;\n", nullptr, &INIT::z_puffer, nullptr, 24,
                  "line 8: 'z-buffer' = '16bit' is not a number; 'z-buffer' uses 24"},
        ValueCase{"Empty", "farclip= ;\n", &INIT::far_clip, nullptr, nullptr, 5000,
                  "line 8: 'farclip' = '' is not a number"},
        ValueCase{"SecondEquals", "farclip=3000=4000;\n", &INIT::far_clip, nullptr, nullptr, 5000,
                  "line 8: 'farclip' = '3000=4000' is not a number"},
        ValueCase{"CarriageReturnInside", "farclip=30\r00;\n", &INIT::far_clip, nullptr, nullptr, 5000,
                  "line 8: 'farclip' = '30?00' is not a number"},
        ValueCase{"StickNaN", "mousestick=nan;\n", nullptr, nullptr, &INIT::mouse_stick, 0,
                  "line 8: 'mousestick' = 'nan' is not 0 or 1; 'mousestick' uses 0"},
        ValueCase{"StickTwo", "keyboardstick=2;\nmousestick=1.5;\n", nullptr, nullptr, &INIT::mouse_stick, 0,
                  "line 8: 'keyboardstick' = '2' is not 0 or 1; 'keyboardstick' uses 1"},
        ValueCase{"StickOff", "keyboardstick = 0 ;\n", nullptr, nullptr, &INIT::keyboard_stick, 0, ""},
        ValueCase{"ModeWithTrailingLetters", "resolution800x600=1abc;\n", nullptr, &INIT::aufl_w, nullptr, 640,
                  "line 8: 'resolution800x600' = '1abc' is not 0 or 1; it selects no screen mode"},
        ValueCase{"ModeTen", "resolution1024x768=10;\n", nullptr, &INIT::aufl_w, nullptr, 640,
                  "line 8: 'resolution1024x768' = '10' is not 0 or 1"},
        ValueCase{"BrokenModeKeepsTheEarlierOne", "resolution800x600=1;\nresolution1024x768=1,0;\n", nullptr,
                  &INIT::aufl_w, nullptr, 800, "line 9: 'resolution1024x768' = '1,0' is not 0 or 1"},
        ValueCase{"BrokenAfterGoodGivesTheDefault", "farclip=3000;\nfarclip=3000.0.0;\n", &INIT::far_clip, nullptr,
                  nullptr, 5000, "line 9: 'farclip' = '3000.0.0' is not a number"},
        ValueCase{"GoodAfterBrokenWins", "farclip=3000x;\nfarclip=2500;\n", &INIT::far_clip, nullptr, nullptr, 2500,
                  "line 8: 'farclip' = '3000x' is not a number"},
        ValueCase{"NulAfterTheValue", "farclip=3000;" + kNul + " remark\n", &INIT::far_clip, nullptr, nullptr, 5000,
                  "init.ini: line 8 holds a NUL byte and is ignored; 'farclip' uses 5000\n"},
        ValueCase{"NulInARemark", "rem = a" + kNul + "farclip=3000;\n", &INIT::far_clip, nullptr, nullptr, 5000,
                  "init.ini: line 8 holds a NUL byte and is ignored\n"},
        ValueCase{"NulInTheKey", "far" + kNul + "clip=3000;\n", &INIT::far_clip, nullptr, nullptr, 5000,
                  "init.ini: line 8 holds a NUL byte and is ignored\n"},
        // What a NUL used to hide: the rest of a long remark read as a line.
        ValueCase{"NulInALongRemark", "rem = a" + kNul + std::string(250, ' ') + "farclip=3000;\n", &INIT::far_clip,
                  nullptr, nullptr, 5000, "init.ini: line 8 is longer than 255 characters and is ignored\n"},
        ValueCase{"SignAndExponent", "farclip=+2.5E3;\n", &INIT::far_clip, nullptr, nullptr, 2500, ""},
        ValueCase{"PointWithoutFraction", "farclip=2500.;\n", &INIT::far_clip, nullptr, nullptr, 2500, ""},
        ValueCase{"FractionWithoutDigitsBefore", "nearclip=.25;\n", &INIT::near_clip, nullptr, nullptr, 0.25f, ""},
        ValueCase{"BlanksAndTabsInside", "farclip =\t2 500 \t; far plane\n", &INIT::far_clip, nullptr, nullptr,
                  2500, ""},
        ValueCase{"WindowsLineEnds", "farclip=2500;\r\nnearclip=0.25\r\n", &INIT::near_clip, nullptr, nullptr,
                  0.25f, ""},
        ValueCase{"NoSemicolonButANumber", "farclip=2500\n", &INIT::far_clip, nullptr, nullptr, 2500, ""},
        ValueCase{"NoSemicolonAndARemark", "farclip=2500 far plane\n", &INIT::far_clip, nullptr, nullptr, 5000,
                  "line 8: 'farclip' = '2500farplane' is not a number"},
        ValueCase{"ControlCharactersAreNotPrinted", "farclip=\x1b[2J;\n", &INIT::far_clip, nullptr, nullptr, 5000,
                  "line 8: 'farclip' = '?[2j' is not a number"}),
    case_name<ValueCase>);

// The carriage return must go before the value is converted, since without a semicolon it would
// otherwise be its last character and spoil the number.
TEST(IniBroken, ValueWithoutSemicolonRunsToTheLineEnd)
{
  INIT ini = parse_ini(std::string(kBase) + "farclip=3456\r\n");
  EXPECT_FLOAT_EQ(ini.far_clip, 3456.0f);
}

TEST(IniBroken, OverlongLineDoesNotLeakIntoTheNext)
{
  // The remainder of a 300-character line must not be read as a line of its own.
  std::string out;
  // The long line has 290 + 13 = 303 characters. Cut at 255, it would leave 48 characters, 35
  // times 'a' and then "farclip=2500;", to be read as an unknown key. The last line wins in either
  // case, so it is the search for "unbekannt" below that catches such a leak.
  INIT ini = parse_ini(std::string(kBase) + std::string(290, 'a') + "farclip=2500;\nfarclip=7777;\n", &out);
  EXPECT_FLOAT_EQ(ini.far_clip, 7777.0f);
  EXPECT_EQ(out.find("unbekannt"), std::string::npos) << out;
}

TEST(IniFile, MissingFileSaysSoAndFallsBack)
{
  INIT ini;
  // Starting from zeros makes the checks below meaningful: a field that the fallback did not fill
  // would read 0 or false.
  memset(&ini, 0, sizeof(ini));
  // Both streams are captured because the message is split: the bare error goes to stderr, and the
  // words about the fallback go to stdout.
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
  // The stick is on by default, so this fails if the switches are left as the memset made them.
  EXPECT_TRUE(ini.keyboard_stick);
}

// A FIFO would block the start, /dev/zero would never end: what is not a
// regular file of at most 64 KiB is named and the default set-up used.
TEST(IniFile, NoRegularFileOfPlausibleSizeGivesTheDefaultSetUp)
{
  struct Case {
    // Run by the shell inside a fresh directory, so the relative name is enough.
    const char* how;  // makes "init.ini" in an empty directory
    const char* reason;
  };
  // The link shows that the target of a symbolic link is what counts. The last file is refused for
  // its size alone: 70000 bytes exceed 65536, though its lines are valid and would set the eyes to
  // 0.07.
  const Case cases[] = {{"mkfifo init.ini", "is not a regular file"},
                        {"ln -s /dev/zero init.ini", "is not a regular file"},
                        {"mkdir init.ini", "is not a regular file"},
                        {"yes 'eyeseperation=0.07;' | head -c 70000 > init.ini", "is larger than 64 KiB"}};
  for (const Case& c : cases) {
    // mkdtemp writes the generated name over the X's, so this must be a writable array, and it is
    // declared inside the loop to offer fresh X's in each round.
    char dir[] = "/tmp/parallax-ini-XXXXXX";
    // An assertion rather than an expectation: without the directory the commands below have
    // nowhere to work, so the test ends here.
    ASSERT_NE(mkdtemp(dir), nullptr);
    // The && makes the status nonzero when either the cd or the command fails, so a case that
    // could not be set up is not mistaken for a missing file.
    ASSERT_EQ(system((std::string("cd ") + dir + " && " + c.how).c_str()), 0);
    std::string path = std::string(dir) + "/init.ini";
    INIT ini;
    memset(&ini, 0, sizeof(ini));
    testing::internal::CaptureStdout();
    // Opening a FIFO for reading waits for a writer and there is none here, so a reader that
    // opened it the plain way would hang the test instead of failing it.
    lese_ini(path.c_str(), &ini);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("'" + path + "' " + c.reason), std::string::npos) << c.how << ":\n" << out;
    // The default and not 0.07, which shows that nothing of the oversized file was used, not even
    // its first lines.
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
  // No output at all means that no key is missing, unknown or out of range in the shipped file.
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
  // Both records start as zeros and go through the same reader, once with the file and once
  // without it.
  INIT shipped, fallback;
  memset(&shipped, 0, sizeof(shipped));
  memset(&fallback, 0, sizeof(fallback));
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  lese_ini(PARALLAX_DATA_DIR "/init.ini", &shipped);
  lese_ini("no-such-dir/init.ini", &fallback);
  // The missing file's messages are expected and thrown away, but both captures must still be
  // ended, or the next test that starts one would abort.
  testing::internal::GetCapturedStderr();
  testing::internal::GetCapturedStdout();
  // These two tie the fallback to default_setup itself. The comparisons after them are between the
  // two records and would also hold if both were wrong in the same way.
  EXPECT_EQ(fallback.aa, default_setup.aa);
  EXPECT_EQ(fallback.far_clip, default_setup.far_clip);
  // Compared exactly, not within a float tolerance: a decimal in the file that differs from the
  // default by a last digit has to show.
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
  // Both measure the screen, in a window, for red/blue glasses worn red left.
  EXPECT_TRUE(shipped.mb_auto);
  // The check before this one fixes the value to true, since equality alone would also accept
  // false in both.
  EXPECT_EQ(shipped.mb_auto, fallback.mb_auto);
  EXPECT_EQ(shipped.fullscreen, fallback.fullscreen);
  EXPECT_EQ(shipped.glasses, fallback.glasses);
  EXPECT_EQ(shipped.swap_eyes, fallback.swap_eyes);
}

// The keys of a player's own screen and glasses: any window size, the whole
// screen, the monitor width measured from the display, the kind of glasses
// and which eye the red filter is on. What is not one of their values is
// said with its line, and the key keeps (or gets) the default.
struct ScreenKeyCase {
  const char* name;
  // A plain pointer is enough here, as none of these cases holds a NUL byte.
  const char* lines;  // after kBase's seven lines: the first is line 8
  short w, h;
  bool fullscreen, mb_auto;
  // In the auto cases this is still the default 0.32: parsing records the wish in mb_auto and does
  // not measure anything.
  float mb;
  int glasses;
  bool swap_eyes;
  const char* message;  // part of what the player is told, "" for nothing
};

class IniScreenKeys : public testing::TestWithParam<ScreenKeyCase> {};

TEST_P(IniScreenKeys, SetTheScreenAndTheGlasses)
{
  const ScreenKeyCase& c = GetParam();
  std::string out;
  INIT ini = parse_ini(std::string(kBase) + c.lines, &out);
  EXPECT_EQ(ini.aufl_w, c.w);
  EXPECT_EQ(ini.aufl_h, c.h);
  EXPECT_EQ(ini.fullscreen, c.fullscreen);
  EXPECT_EQ(ini.mb_auto, c.mb_auto);
  EXPECT_FLOAT_EQ(ini.mb, c.mb);
  EXPECT_EQ(ini.glasses, c.glasses);
  EXPECT_EQ(ini.swap_eyes, c.swap_eyes);
  expect_printed(out, c.message, c.name);
  // The derived values follow the size asked for.
  EXPECT_FLOAT_EQ(ini.ppm, c.w / c.mb);
}

// Short names to keep the table below readable.
const int RB = GLASSES_REDBLUE, RC = GLASSES_REDCYAN;

// Each side has its own limit: 639x1000 is refused in spite of its height, and 16384 is taken
// where 16385 is not. "HugeDigits" exceeds a 32-bit int and must not wrap into a plausible size.
// "AutoAfterNumberWins" goes back to 0.32 and does not keep the 0.5. The word auto must match
// whole, so "automatic" is a broken number. Unknown glasses give the default redblue even after
// redcyan, while a broken size keeps the earlier 800x600.
INSTANTIATE_TEST_SUITE_P(
    Keys, IniScreenKeys,
    testing::Values(
        ScreenKeyCase{"NoneOfThem", "", 640, 480, false, false, 0.32f, RB, false, ""},
        ScreenKeyCase{"AnySize", "resolution = 1920x1080 ;\n", 1920, 1080, false, false, 0.32f, RB, false, ""},
        ScreenKeyCase{"CapitalX", "Resolution=2560X1440;\n", 2560, 1440, false, false, 0.32f, RB, false, ""},
        ScreenKeyCase{"Smallest", "resolution = 640x480 ;\n", 640, 480, false, false, 0.32f, RB, false, ""},
        ScreenKeyCase{"Largest", "resolution = 16384x16384 ;\n", 16384, 16384, false, false, 0.32f, RB, false, ""},
        ScreenKeyCase{"TooSmall", "resolution = 320x200 ;\n", 640, 480, false, false, 0.32f, RB, false,
                      "line 8: 'resolution' = '320x200' is smaller than 640x480; it selects no screen mode"},
        ScreenKeyCase{"NarrowerThan640", "resolution = 639x1000 ;\n", 640, 480, false, false, 0.32f, RB, false,
                      "is smaller than 640x480"},
        ScreenKeyCase{"OneNumber", "resolution = 1920 ;\n", 640, 480, false, false, 0.32f, RB, false,
                      "line 8: 'resolution' = '1920' is not a size like 1920x1080"},
        ScreenKeyCase{"ThreeNumbers", "resolution = 1920x1080x32 ;\n", 640, 480, false, false, 0.32f, RB, false,
                      "'1920x1080x32' is not a size"},
        ScreenKeyCase{"NoHeight", "resolution = 1920x ;\n", 640, 480, false, false, 0.32f, RB, false,
                      "'1920x' is not a size"},
        ScreenKeyCase{"BeyondAnyScreen", "resolution = 16385x1080 ;\n", 640, 480, false, false, 0.32f, RB, false,
                      "'16385x1080' is not a size"},
        ScreenKeyCase{"HugeDigits", "resolution = 99999999999x1080 ;\n", 640, 480, false, false, 0.32f, RB,
                      false, "is not a size"},
        ScreenKeyCase{"ModeKeyAfterWins", "resolution = 1920x1080 ;\nresolution800x600 = 1 ;\n", 800, 600, false,
                      false, 0.32f, RB, false, ""},
        ScreenKeyCase{"BrokenSizeKeepsTheEarlierMode", "resolution800x600 = 1 ;\nresolution = big ;\n", 800, 600,
                      false, false, 0.32f, RB, false, "line 9: 'resolution' = 'big' is not a size"},
        ScreenKeyCase{"FullScreen", "fullscreen = 1 ;\n", 640, 480, true, false, 0.32f, RB, false, ""},
        ScreenKeyCase{"FullScreenTwo", "fullscreen = 2 ;\n", 640, 480, false, false, 0.32f, RB, false,
                      "line 8: 'fullscreen' = '2' is not 0 or 1; 'fullscreen' uses 0"},
        ScreenKeyCase{"Auto", "monitorwidth = auto ;\n", 640, 480, false, true, 0.32f, RB, false, ""},
        ScreenKeyCase{"AutoInCapitals", "monitorwidth = AUTO ;\n", 640, 480, false, true, 0.32f, RB, false, ""},
        ScreenKeyCase{"NumberAfterAutoWins", "monitorwidth = auto ;\nmonitorwidth = 0.5 ;\n", 640, 480, false,
                      false, 0.5f, RB, false, ""},
        ScreenKeyCase{"AutoAfterNumberWins", "monitorwidth = 0.5 ;\nmonitorwidth = auto ;\n", 640, 480, false,
                      true, 0.32f, RB, false, ""},
        ScreenKeyCase{"Automatic", "monitorwidth = automatic ;\n", 640, 480, false, false, 0.32f, RB, false,
                      "line 8: 'monitorwidth' = 'automatic' is not a number; 'monitorwidth' uses 0.32"},
        ScreenKeyCase{"RedCyan", "glasses = RedCyan ;\n", 640, 480, false, false, 0.32f, RC, false, ""},
        ScreenKeyCase{"RedBlueAfterRedCyan", "glasses = redcyan ;\nglasses = redblue ;\n", 640, 480, false,
                      false, 0.32f, RB, false, ""},
        ScreenKeyCase{"OtherGlasses", "glasses = redcyan ;\nglasses = green/magenta ;\n", 640, 480, false, false,
                      0.32f, RB, false,
                      "line 9: 'glasses' = 'green/magenta' is not redblue or redcyan; 'glasses' uses redblue"},
        ScreenKeyCase{"SwapEyes", "swapeyes = 1 ;\n", 640, 480, false, false, 0.32f, RB, true, ""},
        ScreenKeyCase{"SwapEyesYes", "swapeyes = yes ;\n", 640, 480, false, false, 0.32f, RB, false,
                      "line 8: 'swapeyes' = 'yes' is not 0 or 1; 'swapeyes' uses 0"}),
    case_name<ScreenKeyCase>);

TEST(IniKeyboardStick, CanBeSwitchedOff)
{
  // kBase does not mention the stick, so this is the default, and the line below shows that 0
  // really changes it.
  EXPECT_TRUE(parse_ini(kBase).keyboard_stick);
  EXPECT_FALSE(parse_ini(std::string(kBase) + "keyboardstick=0;\n").keyboard_stick);
}

}  // namespace
