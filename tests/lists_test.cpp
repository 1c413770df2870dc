// The active list and the visibility list.
#include <gtest/gtest.h>

#include <math.h>

#include "testwin.h"
#include "variablen.h"
#include "lists.h"

namespace {

// Checks that make_AL gathers the active slots of the unit, shot and explosion tables in slot
// order, and that make_RL lists the units whose heading and apparent size put them in view. Each
// test starts from a cleared world in which only slot 0, the player, is active. Headings are
// written by hand, so no attitude takes part. The lists are globals, and the tests build AL before
// RL.
class Lists : public testing::Test {
 protected:
  void SetUp() override
  {
    clear_world();
    memset(model, 0, sizeof(model));
    unit[0].active = true;
  }
  // A unit at distance 100 straight ahead, with the given heading and an
  // apparent size s (model size = s * 100).
  void place(int u, float hx, float hy, float hz, float s)
  {
    unit[u].active = true;
    // The slot number doubles as the model number, so each placed unit has a size of its own. With
    // s = 0.02 the size is 2, and 2 / 100 gives 0.02 again.
    unit[u].model = (short)u;
    model[u].size = s * 100.0f;
    unit[u].pos.z = -100.0f;
    unit[u].heading.x = hx;
    unit[u].heading.y = hy;
    unit[u].heading.z = hz;
  }
  bool visible(int u)
  {
    make_AL();
    make_RL();
    for (int i = 0; i < RL.u.anz; i++)
      if (RL.u.i[i] == u)
        return true;
    return false;
  }
};

TEST_F(Lists, ActiveListIsSortedBySlot)
{
  unit[3].active = unit[7].active = true;
  shot[5].active = shot[127].active = true;
  explosion[15].active = true;
  make_AL();
  ASSERT_EQ(AL.u.anz, 3);
  EXPECT_EQ(AL.u.i[0], 0);
  EXPECT_EQ(AL.u.i[1], 3);
  EXPECT_EQ(AL.u.i[2], 7);
  ASSERT_EQ(AL.shot.anz, 2);
  EXPECT_EQ(AL.shot.i[1], 127);
  ASSERT_EQ(AL.explosion.anz, 1);
  EXPECT_EQ(AL.explosion.i[0], 15);
}

TEST_F(Lists, FullTablesFitTheLists)
{
  for (int i = 0; i < MAX_UNITS; i++) unit[i].active = true;
  for (int i = 0; i < MAX_SHOTS; i++) shot[i].active = true;
  for (int i = 0; i < MAX_EXPLOSIONS; i++) explosion[i].active = true;
  make_AL();
  EXPECT_EQ(AL.u.anz, 32);
  EXPECT_EQ(AL.shot.anz, 128);
  EXPECT_EQ(AL.explosion.anz, 16);
}

struct VisCase {
  float hx, hy, hz, s;
  bool visible;
};

class Visibility : public Lists, public testing::WithParamInterface<VisCase> {};

TEST_P(Visibility, WindowWidenedByApparentSize)
{
  VisCase c = GetParam();
  place(4, c.hx, c.hy, c.hz, c.s);
  EXPECT_EQ(visible(4), c.visible) << c.hx << " " << c.hy << " " << c.hz << " s=" << c.s;
}

// Where two rows share a heading, only s differs: going from 0.005 to 0.02 is enough to bring the
// unit into view.
INSTANTIATE_TEST_SUITE_P(
    Cases, Visibility,
    testing::Values(VisCase{0, 0, 1, 0.0f, true},      // straight ahead
                    VisCase{0, 0, 0, 0.5f, false},     // abeam
                    VisCase{0, 0, -1, 0.5f, false},    // behind
                    VisCase{0.49f, 0, 0.87f, 0.005f, false},
                    VisCase{0.49f, 0, 0.87f, 0.02f, true},
                    VisCase{-0.49f, 0, 0.87f, 0.005f, false},
                    VisCase{-0.49f, 0, 0.87f, 0.02f, true},
                    VisCase{0, 0.33f, 0.94f, 0.005f, false},
                    VisCase{0, 0.33f, 0.94f, 0.02f, true},
                    VisCase{0, -0.33f, 0.94f, 0.02f, true}));

TEST_F(Lists, PlayerIsNeverVisible)
{
  // Dead ahead is in view even at size 0, as the first row of Cases shows, so only its slot keeps
  // unit 0 out.
  unit[0].heading.z = 1.0f;
  place(1, 0, 0, 1, 0.1f);
  make_AL();
  make_RL();
  ASSERT_EQ(RL.u.anz, 1);
  EXPECT_EQ(RL.u.i[0], 1);
}

TEST_F(Lists, VisibilityKeepsSlotOrder)
{
  // Slot 9 is filled before slot 2, so a list in order of placing would read 9, 2.
  place(9, 0, 0, 1, 0.1f);
  place(2, 0, 0, 1, 0.1f);
  place(5, 0, 0, -1, 0.1f);
  make_AL();
  make_RL();
  ASSERT_EQ(RL.u.anz, 2);
  EXPECT_EQ(RL.u.i[0], 2);
  EXPECT_EQ(RL.u.i[1], 9);
}

TEST_F(Lists, UnitAtTheCameraDoesNotBreakTheTest)
{
  place(6, 0, 0, 1, 0.0f);
  unit[6].pos = camera.pos;
  model[6].size = 0.0f;  // 0 / 0 would be NaN
  EXPECT_TRUE(visible(6));
}

}  // namespace
