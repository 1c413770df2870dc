// The real game on a player's own screen, under Xvfb with the screen's size
// in pixels and millimetres set by the case: the panel grown by whole steps
// at 4:3, 16:9 and 21:9, HUD text that grows with it, the depth of a far
// star measured from the display's millimetres, red/cyan glasses that keep
// each eye's picture out of the other's filter, swapped eyes, and a window
// larger than the screen refused with a message.
#include <gtest/gtest.h>
#include <math.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "gameproc.h"
#include "panel.h"

namespace {

class ScreenGame : public testing::Test {
 protected:
  GameRun run;
  void TearDown() override { stop_all(&run); }

  // Starts the game with `lines` added to the end of its init.ini (a key's
  // last line wins) and waits for its first frame.
  void start(const std::string& name, const std::string& lines)
  {
    run.dir = copy_data_dir(name);
    ASSERT_FALSE(run.dir.empty());
    std::string cmd = "printf '" + lines + "' >> '" + run.dir + "/init.ini'";
    ASSERT_EQ(system(cmd.c_str()), 0);
    ASSERT_TRUE(start_display(&run));
    ASSERT_TRUE(start_game(&run, PARALLAX_BIN));
    ASSERT_TRUE(find_window(&run, kPatience)) << read_log(run);
    ASSERT_TRUE(wait_event(&run, "frame")) << "no first frame\n" << read_log(run);
  }

  void quit()
  {
    send_keys(&run, "keydown", "Escape");
    EXPECT_EQ(wait_game(&run, kPatience), 0) << read_log(run);
    EXPECT_EQ(sanitizer_findings(run), "");
  }

  std::string png(const std::string& name)
  {
    return std::string(PARALLAX_BUILD_DIR) + "/e2e-screen-" + name + ".png";
  }
};

bool hud(const unsigned char* c)
{
  return c[0] == 100 && c[1] == 128 && c[2] == 0;
}

// --- the panel at every width ---------------------------------------------

struct PanelCase {
  const char* name;
  int w, h;
  int scale;  // whole steps: one per 480 rows, as far as 640 columns fit
};

class PanelOnScreen : public ScreenGame, public testing::WithParamInterface<PanelCase> {};

TEST_P(PanelOnScreen, SectionsInPlaceAndTheHudTextGrown)
{
  const PanelCase& c = GetParam();
  int W = c.w, H = c.h, s = c.scale;
  run.screen = "2560x1600x24";
  std::string size = std::to_string(W) + "x" + std::to_string(H);
  start(c.name, "resolution = " + size + " ;\\n");
  EXPECT_NE(read_log(run).find("Screen: " + size + ", in a window"), std::string::npos) << read_log(run);

  Picture art;
  ASSERT_TRUE(load_png(run.dir + "/cockpit.bmp", &art.rgb, &art.w, &art.h));
  ASSERT_EQ(art.w, PANEL_WIDTH);
  ASSERT_EQ(art.h, PANEL_HEIGHT);

  int rows = PANEL_HEIGHT * s, top = H - rows;
  int extra = W - PANEL_WIDTH * s;
  Picture p;
  // The own ship's lines: the first at the room's top, its height the glyphs'.
  int rx0 = extra + s * 505, rx1 = rx0 + s * 67, ry0 = H - s * 59, ry1 = H - s * 21;
  auto ink_rows = [&](const Picture& q) {
    std::vector<bool> inked;
    for (int y = ry0; y < ry1; y++) {
      bool any = false;
      for (int x = rx0; x < rx1 && !any; x++)
        any = hud(q.at(x, y));
      inked.push_back(any);
    }
    return inked;
  };
  auto has_text = [&](const Picture& q) {
    std::vector<bool> r = ink_rows(q);
    int n = 0;
    for (bool b : r)
      n += b;
    return n > 10 * s;
  };
  ASSERT_TRUE(picture_until(&run, png(c.name), W, H, &p, has_text))
      << "no " << size << " picture with the HUD";

  // Every picture pixel of a section stands as an s x s block at its place;
  // the HUD, the monitor, the scopes and the logos cover a little of it.
  struct {
    int x0, x1, shift;
  } sections[] = {
      {0, SEAM_MIDDLE, 0}, {SEAM_MIDDLE, SEAM_RIGHT, extra / 2}, {SEAM_RIGHT, PANEL_WIDTH, extra}};
  for (auto& sec : sections) {
    int same = 0, all = 0;
    for (int y = 0; y < PANEL_HEIGHT; y++)
      for (int x = sec.x0; x < sec.x1; x++) {
        const unsigned char* want = art.at(x, y);
        const unsigned char* a = p.at(sec.shift + s * x, top + s * y);
        const unsigned char* b = p.at(sec.shift + s * x + s - 1, top + s * y + s - 1);
        same += a[0] == want[0] && a[1] == want[1] && a[2] == want[2] && b[0] == want[0] && b[1] == want[1] &&
                b[2] == want[2];
        all++;
      }
    EXPECT_GT(same, all * 85 / 100) << "section from column " << sec.x0 << " at " << size << ": " << same
                                    << " of " << all;
  }
  // No patch of the panel keeps the clear colour: the fillers close the gaps.
  int bare = bare_patches(p, top);
  EXPECT_EQ(bare, 0) << size;

  // The first HUD line of the own ship's room: 5 rows of glyph at 640 x 480,
  // s times that here, and the next line 6 s rows further down.
  std::vector<bool> inked = ink_rows(p);
  int n = (int)inked.size(), first = 0, height = 0, next;
  while (first < n && !inked[first])
    first++;
  while (first + height < n && inked[first + height])
    height++;
  for (next = first + height; next < n && !inked[next];)
    next++;
  ASSERT_LT(next, n) << "two lines of text at " << size;
  EXPECT_NEAR(height, 5 * s, 1) << "HUD glyph rows at " << size;
  EXPECT_NEAR(next - first, 6 * s, 1) << "HUD line step at " << size;
  quit();
}

INSTANTIATE_TEST_SUITE_P(Widths, PanelOnScreen,
                         testing::Values(PanelCase{"Classic640x480", 640, 480, 1},
                                         PanelCase{"FourThree1280x960", 1280, 960, 2},
                                         PanelCase{"SixteenNine1920x1080", 1920, 1080, 2},
                                         PanelCase{"TwentyOneNine2560x1080", 2560, 1080, 2},
                                         PanelCase{"SixteenNine2560x1440", 2560, 1440, 3}),
                         [](const testing::TestParamInfo<PanelCase>& i) {
                           return std::string(i.param.name);
                         });

// --- depth and glasses ----------------------------------------------------

// The horizontal shift, in pixels, that best lays the red pass's stars onto
// the blue pass's: the parallax of a star at infinity, right eye's picture
// minus left eye's (negative when the red pass shows the right eye). A star
// is a speck of `dot` x `dot` pixels: a pixel of its colour counts only when
// the square twice that wide around it holds no more than one speck's worth,
// so polygons of a like colour do not.
int star_shift(const Picture& p, int view_rows, bool cyan, int dot)
{
  std::vector<char> red((size_t)p.w * view_rows, 0), blue((size_t)p.w * view_rows, 0);
  for (int y = 0; y < view_rows; y++)
    for (int x = 0; x < p.w; x++) {
      const unsigned char* c = p.at(x, y);
      // The red pass's stars: entry 12 of the left palette, (128, 24, 33),
      // its red lit between 93 % and 103 %, its green and blue kept (with
      // red/cyan glasses not written: the clear colour's, or the blue
      // pass's). The blue pass's: (0, 0, 192), its blue lit the same way,
      // its green not written (red/blue) or 0 (red/cyan).
      bool reddish = c[0] >= 119 && c[0] <= 135;
      bool bluish = c[2] >= 178 && c[2] <= 198;
      red[(size_t)y * p.w + x] =
          reddish && (cyan ? (c[1] == 40 && c[2] == 40) || c[1] == 0 : c[1] == 24 && (c[2] == 33 || bluish));
      blue[(size_t)y * p.w + x] = bluish && (cyan ? c[1] == 0 : c[1] == 40 || c[1] == 24);
    }
  auto specks = [&](const std::vector<char>& m) {
    std::vector<int> out;
    for (int y = dot; y + dot < view_rows; y++)
      for (int x = dot; x + dot < p.w; x++) {
        if (!m[(size_t)y * p.w + x])
          continue;
        int n = 0;
        for (int j = -dot; j < dot; j++)
          for (int i = -dot; i < dot; i++)
            n += m[(size_t)(y + j) * p.w + x + i];
        if (n <= dot * dot)
          out.push_back(y * p.w + x);
      }
    return out;
  };
  std::vector<int> r = specks(red), b = specks(blue);
  std::vector<char> is_blue((size_t)p.w * view_rows, 0);
  for (int i : b)
    is_blue[i] = 1;
  int best = 0, best_n = -1;
  for (int dx = -p.w + 1; dx < p.w; dx++) {
    int n = 0;
    for (int i : r) {
      int x = i % p.w + dx;
      if (x >= 0 && x < p.w)
        n += is_blue[i + dx];
    }
    if (n > best_n) {
      best_n = n;
      best = dx;
    }
  }
  // A sky: enough stars of both eyes laid onto each other.
  return best_n >= 4 * dot * dot ? best : 9999;
}

struct ViewCase {
  const char* name;
  int dpi;  // 0: the design's 0.32 m from init.ini
  const char* lines;
  bool cyan, swapped;
};

class ViewOnScreen : public ScreenGame, public testing::WithParamInterface<ViewCase> {};

TEST_P(ViewOnScreen, FarStarParallaxAndEachEyeInItsOwnChannels)
{
  const ViewCase& c = GetParam();
  run.screen = "2560x1600x24";
  run.dpi = c.dpi;
  start(c.name, std::string("resolution = 1920x1080 ;\\n") + c.lines);
  std::string log = read_log(run);

  // What the formula gives: the eye separation over the width of one pixel,
  // the screen's millimetres over its pixels (as the X server reports them),
  // or the window's 1920 pixels over init.ini's 0.32 m.
  double pixels_per_metre = 1920 / 0.32;
  if (c.dpi > 0) {
    std::string out = "/tmp/parallax-xdpyinfo-" + std::to_string(getpid());
    ASSERT_EQ(system(("DISPLAY=" + run.display + " xdpyinfo > " + out).c_str()), 0);
    FILE* f = fopen(out.c_str(), "r");
    ASSERT_NE(f, nullptr);
    char line[512];
    int px_w = 0, px_h = 0, mm_w = 0, mm_h = 0;
    while (fgets(line, sizeof line, f))
      if (sscanf(line, " dimensions: %dx%d pixels (%dx%d millimeters)", &px_w, &px_h, &mm_w, &mm_h) == 4)
        break;
    fclose(f);
    remove(out.c_str());
    ASSERT_GT(mm_w, 0);
    pixels_per_metre = px_w / (mm_w / 1000.0);
    EXPECT_NE(log.find("measured: the screen is " + std::to_string(mm_w) + " x"), std::string::npos) << log;
  }
  double want = 0.065 * pixels_per_metre * (c.swapped ? -1 : 1);
  EXPECT_NE(log.find(c.cyan ? "Glasses: red/cyan" : "Glasses: red/blue"), std::string::npos) << log;
  EXPECT_NE(log.find(c.swapped ? "red filter over the right eye" : "red filter over the left eye"),
            std::string::npos)
      << log;

  // A large window, its panel twice the size (stars 4 pixels wide): much
  // sky beside the station, at every monitor width.
  int view_rows = 1080 - 2 * PANEL_HEIGHT;
  Picture p;
  auto both_skies = [&](const Picture& q) { return star_shift(q, view_rows, c.cyan, 4) != 9999; };
  ASSERT_TRUE(picture_until(&run, png(c.name), 1920, 1080, &p, both_skies)) << "no sky in both eyes";
  int shift = star_shift(p, view_rows, c.cyan, 4);
  EXPECT_LE(fabs(shift - want), 1.0) << "parallax " << shift << " px, the formula " << want << " px";

  // Green: with red/cyan glasses it is the right eye's alone (the clear
  // colour's 40 where it drew nothing, its palette's 0 where it drew); with
  // red/blue the red pass's greens stay in the picture, as they always have.
  int left_green = 0;
  for (int y = 0; y < view_rows; y++)
    for (int x = 0; x < p.w; x++) {
      int g = p.at(x, y)[1];
      left_green += g != 40 && g != 0;
    }
  if (c.cyan)
    EXPECT_EQ(left_green, 0) << "pixels whose green came from the red pass";
  else
    EXPECT_GT(left_green, 20) << "red/blue keeps the red pass's greens";
  quit();
}

INSTANTIATE_TEST_SUITE_P(
    Setups, ViewOnScreen,
    testing::Values(ViewCase{"Design", 0, "", false, false},
                    ViewCase{"Auto96", 96, "monitorwidth = auto ;\\n", false, false},
                    ViewCase{"Auto144", 144, "monitorwidth = auto ;\\n", false, false},
                    ViewCase{"RedCyan", 0, "glasses = redcyan ;\\n", true, false},
                    ViewCase{"SwapEyes", 0, "swapeyes = 1 ;\\n", false, true},
                    ViewCase{"RedCyanSwapped", 96,
                             "monitorwidth = auto ;\\nglasses = redcyan ;\\nswapeyes = 1 ;\\n", true, true}),
    [](const testing::TestParamInfo<ViewCase>& i) { return std::string(i.param.name); });

// --- a window the screen cannot hold ----------------------------------------

TEST_F(ScreenGame, LargerThanTheScreenIsRefusedWithTheDefaultMode)
{
  start("TooLarge", "resolution = 3000x2000 ;\\n");
  std::string log = read_log(run);
  EXPECT_NE(
      log.find(
          "Screen: init.ini asks for 3000x2000, larger than the screen (1280x1024); using 640x480 instead"),
      std::string::npos)
      << log;
  EXPECT_NE(log.find("Screen: 640x480, in a window"), std::string::npos) << log;
  Picture p;
  EXPECT_TRUE(picture_until(&run, png("TooLarge"), 640, 480, &p)) << "no 640 x 480 window";
  quit();
}

}  // namespace
