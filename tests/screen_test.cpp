// The window on a player's own display: the size chosen against the
// desktop's, and the monitor width measured from the display's millimetres
// or, where they cannot be believed, the stated fallback.
#include <gtest/gtest.h>

#include <math.h>
#include <string>

#include "window.h"

namespace {

// Two tables of cases drive the two parameterised tests here. A ChooseCase row fills an INIT,
// choose_screen rewrites it in place, and the resulting size, mode and console output are compared
// with the row. A WidthCase row goes to measured_width, which returns metres and writes its
// explanation into the caller's buffer. Each INSTANTIATE block feeds its rows to the test body
// through GetParam and turns the row's name into the test's name, so names must be unique within a
// table and hold only letters and digits.
struct ChooseCase {
  const char* name;
  bool fullscreen;
  short w, h;  // asked for
  DISPLAY_SIZE display;
  short want_w, want_h;
  bool want_fullscreen;
  const char* message;  // part of what the console is told, "" for nothing
};

class ChooseScreen : public testing::TestWithParam<ChooseCase> {};

TEST_P(ChooseScreen, FitsTheDesktopOrSaysWhyNot)
{
  const ChooseCase& c = GetParam();
  // Every case starts from its own copy of the defaults, because choose_screen writes its answer
  // back through the pointer.
  INIT ini = default_setup;
  ini.fullscreen = c.fullscreen;
  ini.aufl_w = c.w;
  ini.aufl_h = c.h;
  // The capture has to start before the call and end before the checks, or the message would go to
  // the real console and out would miss it.
  testing::internal::CaptureStdout();
  choose_screen(&ini, &c.display);
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(ini.aufl_w, c.want_w) << c.name;
  EXPECT_EQ(ini.aufl_h, c.want_h) << c.name;
  EXPECT_EQ(ini.fullscreen, c.want_fullscreen) << c.name;
  // Searching for an empty string succeeds in any text, so silence needs its own, stricter check
  // for no output.
  if (*c.message)
    EXPECT_NE(out.find(c.message), std::string::npos) << c.name << " said:\n" << out;
  else
    EXPECT_EQ(out, "") << c.name;
}

// A DISPLAY_SIZE is width and height in pixels, then in millimetres. One side too large is enough
// to fall back: 2560x1080 fails on 1920x1080 by its width alone, while an exact fit is kept. Full
// screen ignores the size asked for, except on a 600x400 desktop, where the result is a 640x480
// window with fullscreen cleared.
INSTANTIATE_TEST_SUITE_P(
    Sizes, ChooseScreen,
    testing::Values(
        ChooseCase{"DefaultFits", false, 640, 480, {1920, 1080, 531, 299}, 640, 480, false, ""},
        ChooseCase{"TheDesktopItself", false, 1920, 1080, {1920, 1080, 531, 299}, 1920, 1080, false, ""},
        ChooseCase{
            "WiderThanTheDesktop",
            false,
            2560,
            1080,
            {1920, 1080, 531, 299},
            640,
            480,
            false,
            "Screen: init.ini asks for 2560x1080, larger than the screen (1920x1080); using 640x480 instead"},
        ChooseCase{"TallerThanTheDesktop",
                   false,
                   1280,
                   1200,
                   {1920, 1080, 531, 299},
                   640,
                   480,
                   false,
                   "larger than the screen"},
        ChooseCase{"FullScreenTakesTheDesktop", true, 640, 480, {2560, 1440, 597, 336}, 2560, 1440, true, ""},
        ChooseCase{"FullScreenOverAnySize", true, 1024, 768, {3840, 2160, 1209, 680}, 3840, 2160, true, ""},
        ChooseCase{"DesktopTooSmallForTheGame",
                   true,
                   640,
                   480,
                   {600, 400, 160, 106},
                   640,
                   480,
                   false,
                   "smaller than 640x480; using 640x480 in a window"}),
    [](const testing::TestParamInfo<ChooseCase>& i) { return std::string(i.param.name); });

struct WidthCase {
  const char* name;
  DISPLAY_SIZE display;
  int window_w;
  double want_mb;       // metres
  const char* message;  // part of the console line
};

class MonitorWidth : public testing::TestWithParam<WidthCase> {};

TEST_P(MonitorWidth, FromTheDisplaysMillimetresOrTheStatedFallback)
{
  const WidthCase& c = GetParam();
  char said[256];
  float mb = measured_width(&c.display, c.window_w, said, sizeof(said));
  // The tolerance is a thousandth of a millimetre, wide enough for the rounding of a float near
  // 1.4.
  EXPECT_NEAR(mb, c.want_mb, 1e-6) << c.name;
  EXPECT_NE(std::string(said).find(c.message), std::string::npos) << c.name << " said: " << said;
}

// 96 pixels per inch: 0.0254 / 96 metres a pixel.
const double kFallbackPixel = 0.0254 / 96.0;

// The window gets its share of the screen's width: 531 mm * 640 / 1920 is 0.177 m. The fallback
// for 1920 pixels is 1920 * 0.0254 / 96 = 0.508 m. A single zero side is enough to cause it, and
// so are pixels of unequal shape: 1920 / 531 is 3.6 a millimetre across, 1080 / 150 is 7.2 down.
INSTANTIATE_TEST_SUITE_P(
    Displays, MonitorWidth,
    testing::Values(
        WidthCase{
            "Common24Inch",
            {1920, 1080, 531, 299},
            640,
            0.531 * 640 / 1920,
            "monitorwidth: 0.177 m, measured: the screen is 531 x 299 mm at 1920 x 1080 pixels, the window "
            "640 pixels wide"},
        WidthCase{"WholeScreen", {2560, 1440, 597, 336}, 2560, 0.597, "0.597 m, measured"},
        WidthCase{"LargeTv", {3840, 2160, 1428, 804}, 3840, 1.428, "1.428 m, measured"},
        WidthCase{"SmallLaptop", {1366, 768, 256, 144}, 1366, 0.256, "measured"},
        WidthCase{
            "ProjectorSaysNothing",
            {1920, 1080, 0, 0},
            1920,
            1920 * kFallbackPixel,
            "the display reports no usable size (0 x 0 mm at 1920 x 1080 pixels); assuming 96 pixels per "
            "inch: 0.508 m"},
        WidthCase{"OnlyTheWidth", {1920, 1080, 531, 0}, 640, 640 * kFallbackPixel, "no usable size"},
        WidthCase{
            "AspectInCentimetres", {1920, 1080, 160, 90}, 1920, 1920 * kFallbackPixel, "no usable size"},
        WidthCase{
            "PixelsFarFromSquare", {1920, 1080, 531, 150}, 1920, 1920 * kFallbackPixel, "no usable size"},
        WidthCase{"NoPixels", {0, 0, 531, 299}, 640, 640 * kFallbackPixel, "no usable size"}),
    [](const testing::TestParamInfo<WidthCase>& i) { return std::string(i.param.name); });

}  // namespace
