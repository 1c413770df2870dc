// The fixtures of the drawing tests: the clean scene of open_scene in the
// game's real window, at one size or once at each screen size the game
// offers.
#ifndef SCENETEST_H
#define SCENETEST_H

#include <utility>

#include <gtest/gtest.h>

#include "render_fixtures.h"

// The clean scene at W x H; the test is skipped without an X display. A
// suite adds its own models and state in set_scene, which runs only once
// the window is open.
class SceneTest : public ::testing::Test {
 protected:
  int W = 640, H = 480;

  void SetUp() override
  {
    if (!open_scene(W, H))
      GTEST_SKIP() << "no X display";
    set_scene();
  }
  virtual void set_scene() {}

  // A whole frame as the game draws it, read back before the flip.
  Pixels frame()
  {
    render_frame();
    return grab_screen();
  }
};

// The screen sizes the game offers (init.ini's resolution keys).
const std::pair<int, int> kScreenSizes[] = {{640, 480}, {800, 600}, {1024, 768}};

// Sizes where the panel grows: twice at 4:3, 16:9 and 21:9, three times at
// 16:9 and 21:9, and one a little narrower than its steps' width.
const std::pair<int, int> kScaledScreenSizes[] = {{1280, 960}, {1920, 1080}, {2560, 1080},
                                                  {2560, 1440}, {3440, 1440}, {1300, 1000}};

// A scene fixture run at the size its parameter names; instantiate it
// with ::testing::ValuesIn(kScreenSizes).
template <class Scene>
class AtScreenSize : public Scene, public ::testing::WithParamInterface<std::pair<int, int>> {
 protected:
  void SetUp() override
  {
    this->W = this->GetParam().first;
    this->H = this->GetParam().second;
    Scene::SetUp();
  }
};

#endif
