// The real game binary at every screen size it offers, in its own X server:
// the panel spans the window's width with the scopes at its edges and the
// monitor in the middle, and the HUD lines are in their rooms.
#include <gtest/gtest.h>

#include <math.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "gameproc.h"
#include "panel.h"

namespace {

class Screens : public testing::TestWithParam<std::pair<int, int>> {
 protected:
  GameRun run;
  void TearDown() override { stop_all(&run); }
};

TEST_P(Screens, PanelSpansTheWidthWithScopesAtTheEdgesAndTheMonitorCentred)
{
  int W = GetParam().first, H = GetParam().second;
  std::string size = std::to_string(W) + "x" + std::to_string(H);
  run.dir = copy_data_dir("screens-" + size);
  ASSERT_FALSE(run.dir.empty());
  std::string pick = "sed -i -e 's/^resolution\\([0-9x]*\\) = 1 ;/resolution\\1 = 0 ;/' -e 's/^resolution" + size +
                     " = 0 ;/resolution" + size + " = 1 ;/' init.ini";
  ASSERT_EQ(system(("cd '" + run.dir + "' && " + pick).c_str()), 0);
  ASSERT_TRUE(start_display(&run));
  ASSERT_TRUE(start_game(&run, PARALLAX_BIN));
  ASSERT_TRUE(find_window(&run, kPatience)) << read_log(run);

  // Wait for a picture of the right size with the panel drawn.
  std::vector<unsigned char> rgb;
  int w = 0, h = 0;
  std::string png = std::string(PARALLAX_BUILD_DIR) + "/screens-" + size + ".png";
  auto at = [&](int x, int y) { return &rgb[((size_t)y * w + x) * 3]; };
  auto hud = [&](int x, int y) {
    const unsigned char* c = at(x, y);
    return c[0] == 100 && c[1] == 128 && c[2] == 0;
  };
  // HUD text in the own-ship room: the right section, where its room is.
  auto own_ship_ink = [&]() {
    int n = 0;
    for (int y = H - 59; y < H - 21; y++)
      for (int x = W - PANEL_WIDTH + 505; x < W - PANEL_WIDTH + 572; x++)
        n += hud(x, y);
    return n;
  };
  bool drawn = false;
  for (int attempt = 0; attempt < 600 && !drawn; attempt++) {
    usleep(500 * 1000);
    drawn = screenshot(&run, png) && load_png(png, &rgb, &w, &h) && w == W && h == H && own_ship_ink() > 100;
  }
  ASSERT_TRUE(drawn) << "no " << size << " picture with the own ship's lines, got " << w << " x " << h;

  int top = H - PANEL_HEIGHT;
  // No patch of the panel keeps the clear colour.
  int bare = 0;
  for (int y = top; y + 8 <= H; y += 4)
    for (int x = 0; x + 8 <= W; x += 4) {
      int n = 0;
      for (int j = 0; j < 8; j++)
        for (int i = 0; i < 8; i++) {
          const unsigned char* c = at(x + i, y + j);
          n += c[0] == 40 && c[1] == 40 && c[2] == 40;
        }
      bare += n == 64;
    }
  EXPECT_EQ(bare, 0) << size;

  // The scopes' green rims at the panel's two ends.
  auto rim_pixels = [&](double cx, double cy) {
    int n = 0;
    for (int y = (int)cy - 23; y <= (int)cy + 23; y++)
      for (int x = (int)cx - 23; x <= (int)cx + 23; x++) {
        const unsigned char* c = at(x, y);
        double d = hypot(x + 0.5 - cx, y + 0.5 - cy);
        n += d > 20 && d < 22 && c[1] > c[0] + 25 && c[1] > c[2] + 20;
      }
    return n;
  };
  EXPECT_GT(rim_pixels(38.5, top + 54.5), 60) << "front scope at " << size;
  EXPECT_GT(rim_pixels(W - PANEL_WIDTH + 603.5, top + 54.5), 60) << "rear scope at " << size;

  // The monitor's caption in the middle section, and the status lines at
  // the left: HUD text where their rooms are.
  int mid = (W - PANEL_WIDTH) / 2;
  int caption = 0, status = 0;
  for (int y = top + 13; y < top + 20; y++)
    for (int x = mid + 265; x < mid + 440; x++)
      caption += hud(x, y);
  for (int y = top + 68; y < top + 95; y++)
    for (int x = 122; x < 227; x++)
      status += hud(x, y);
  EXPECT_GT(caption, 20) << size;
  EXPECT_GT(status, 100) << size;

  send_keys(&run, "keydown", "Escape");
  EXPECT_EQ(wait_game(&run, kPatience), 0) << read_log(run);
  EXPECT_EQ(sanitizer_findings(run), "");
}

INSTANTIATE_TEST_SUITE_P(Sizes, Screens,
                         testing::Values(std::make_pair(640, 480), std::make_pair(800, 600),
                                         std::make_pair(1024, 768)));

}  // namespace
