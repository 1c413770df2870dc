// The test channel: which lines the game prints for which events, and none
// while it is off.
#include <gtest/gtest.h>

#include <math.h>
#include <string.h>
#include <allegro.h>

#include <functional>
#include <string>

#include "variablen.h"
#include "testwin.h"
#include "trace.h"

namespace {

class Trace : public testing::Test {
 protected:
  void SetUp() override
  {
    clear_world();
    unit[SLOT_PLAYER].active = true;
    unit[SLOT_PLAYER].m = identity_matrix_f;
    unit[SLOT_PLAYER].target = 13;
    unit[13].party = PARTY_ENEMY;
    aim = {};
    stick.b[2] = false;
    unit[SLOT_PLAYER].speed_soll.z = 1;
    stick.state = JOY_3;
    init.aa = 0.065f;
    chrono = 1234;
    trace_on = true;
    reset_trace();
  }
  void TearDown() override { trace_on = false; }

  static std::string printed(const std::function<void()>& what)
  {
    testing::internal::CaptureStdout();
    what();
    return testing::internal::GetCapturedStdout();
  }
};

TEST_F(Trace, TheFirstPassSaysTheWholeStateAndThenTheFrame)
{
  EXPECT_EQ(printed(trace_pass),
            "trace target unit=13 party=1\n"
            "trace thrust soll=1\n"
            "trace guns mode=single\n"
            "trace curve state=2\n"
            "trace eyes sep=0.065\n"
            "trace button4 held=0\n"
            "trace button3 held=0\n"
            "trace lockout on=0\n"
            "trace pointer held=0\n"
            "trace turning on=0\n"
            "trace frame t=1234\n");
  EXPECT_EQ(printed(trace_pass), "") << "nothing changed";
}

// While the aim is the stick the first pass says where it is and whether
// the nose rests on it.
TEST_F(Trace, TheFirstPassWithTheAimSaysTheAimAndTheNose)
{
  aim.on = true;
  aim.dir = {0, 0, -1};  // on the nose of the unturned ship
  std::string first = printed(trace_pass);
  EXPECT_NE(
      first.find("trace turning on=0\ntrace aim moved=0.00 err=0.00\ntrace nose on=1\ntrace frame t=1234\n"),
      std::string::npos)
      << first;
  EXPECT_EQ(printed(trace_pass), "") << "nothing changed";
}

struct Change {
  const char* name;
  std::function<void()> change;
  const char* line;  // "" when the change is not an event
};

void PrintTo(const Change& c, std::ostream* os)
{
  *os << c.name;
}

class TraceChange : public Trace, public testing::WithParamInterface<Change> {};

TEST_P(TraceChange, SaysWhatChangedOnce)
{
  printed(trace_pass);
  GetParam().change();
  EXPECT_EQ(printed(trace_pass), GetParam().line);
  EXPECT_EQ(printed(trace_pass), "");
}

INSTANTIATE_TEST_SUITE_P(
    Settings, TraceChange,
    testing::Values(Change{"TargetCleared", [] { unit[SLOT_PLAYER].target = NO_TARGET; },
                           "trace target unit=0 party=-1\n"},
                    Change{"TargetPicked", [] { unit[SLOT_PLAYER].target = 5; },
                           "trace target unit=5 party=0\n"},
                    Change{"Thrust", [] { unit[SLOT_PLAYER].speed_soll.z = 90; }, "trace thrust soll=90\n"},
                    // The actual speed follows the commanded one by itself: no event.
                    Change{"ActualSpeed", [] { unit[SLOT_PLAYER].speed_ist.z = 40; }, ""},
                    Change{"GunsLinked", [] { unit[SLOT_PLAYER].gun = 2; }, "trace guns mode=linked\n"},
                    // Single shots alternating between the guns stay single.
                    Change{"NextGun", [] { unit[SLOT_PLAYER].gun = 1; }, ""},
                    Change{"Curve", [] { stick.state = JOY_4; }, "trace curve state=3\n"},
                    Change{"Eyes", [] { init.aa = 0.0655f; }, "trace eyes sep=0.0655\n"},
                    Change{"Button4", [] { button_pressed = true; }, "trace button4 held=1\n"},
                    Change{"Button3", [] { stick.b[2] = true; }, "trace button3 held=1\n"},
                    Change{"LockoutBegins", [] { input_delay = chrono + 100; }, "trace lockout on=1\n"},
                    // Up to and including its last millisecond.
                    Change{"LockoutAtItsEnd", [] { input_delay = chrono; }, "trace lockout on=1\n"},
                    Change{"Turning", [] { unit[SLOT_PLAYER].wink_ist.y = -5; }, "trace turning on=1\n"},
                    Change{"Rolling", [] { unit[SLOT_PLAYER].wink_ist.z = 0.2f; }, "trace turning on=1\n"},
                    // Too slow to move the view by a pixel in half a second.
                    Change{"CreepingTurn", [] { unit[SLOT_PLAYER].wink_ist.x = 0.05f; }, ""},
                    // Without the aim as the stick, the aim is not said.
                    Change{"AimOff",
                           [] {
                             aim.dir = {1, 0, 0};
                           },
                           ""},
                    Change{"TwoAtOnce",
                           [] {
                             unit[SLOT_PLAYER].target = 2;
                             unit[SLOT_PLAYER].speed_soll.z = 0;
                           },
                           "trace target unit=2 party=0\ntrace thrust soll=0\n"},
                    Change{"PointerHeld", [] { aim.held = true; }, "trace pointer held=1\n"}),
    [](const testing::TestParamInfo<Change>& i) { return std::string(i.param.name); });

// With the aim as the stick: the aim is said when it moves, the nose when it
// comes to rest on the aim or leaves it.
class TraceAim : public Trace, public testing::WithParamInterface<Change> {
 protected:
  void SetUp() override
  {
    Trace::SetUp();
    aim.on = true;
    aim.dir = {0, 0, -1};
  }
};

// The aim turned right of the nose (about the ship's up axis) by `degrees`.
void aim_right(float degrees)
{
  float a = degrees * (float)M_PI / 180.0f;
  aim.dir = {sinf(a), 0, -cosf(a)};
}

TEST_P(TraceAim, SaysWhatChangedOnce)
{
  printed(trace_pass);
  GetParam().change();
  EXPECT_EQ(printed(trace_pass), GetParam().line);
  EXPECT_EQ(printed(trace_pass), "");
}

INSTANTIATE_TEST_SUITE_P(
    Aim, TraceAim,
    testing::Values(Change{"Moved", [] { aim_right(6); }, "trace aim moved=6.00 err=6.00\ntrace nose on=0\n"},
                    // Less than a third of a pixel: the aim stays where it was said to be.
                    Change{"Jitter", [] { aim_right(0.01f); }, ""},
                    // On the aim, but still turning: not at rest.
                    Change{"TurningOnTheAim", [] { unit[SLOT_PLAYER].wink_ist.y = 3; },
                           "trace turning on=1\ntrace nose on=0\n"},
                    // The ship and the aim turned as one: the aim is said, the nose stays on it.
                    Change{"AimAndNoseTurnedTogether",
                           [] {
                             get_y_rotate_matrix_f(&unit[SLOT_PLAYER].m, 64);
                             aim.dir = {unit[SLOT_PLAYER].m.v[2][0] * -1, unit[SLOT_PLAYER].m.v[2][1] * -1,
                                        unit[SLOT_PLAYER].m.v[2][2] * -1};
                           },
                           "trace aim moved=90.00 err=0.00\n"}),
    [](const testing::TestParamInfo<Change>& i) { return std::string(i.param.name); });

// The nose leaves the aim as the ship turns away, and comes back onto it.
TEST_F(Trace, TheNoseLeavesTheAimAndComesBack)
{
  aim.on = true;
  aim.dir = {0, 0, -1};
  printed(trace_pass);
  get_y_rotate_matrix_f(&unit[SLOT_PLAYER].m, 2);
  EXPECT_EQ(printed(trace_pass), "trace nose on=0\n");
  unit[SLOT_PLAYER].m = identity_matrix_f;
  EXPECT_EQ(printed(trace_pass), "trace nose on=1\n");
}

TEST_F(Trace, OffSaysNothing)
{
  trace_on = false;
  EXPECT_EQ(printed(trace_pass), "");
  unit[SLOT_PLAYER].target = 3;
  EXPECT_EQ(printed(trace_pass), "");
  shot[0].active = true;
  EXPECT_EQ(printed([] { trace_shot(0); }), "");
  EXPECT_EQ(printed([] { trace_missile(0); }), "");
}

// A shot's side is where it leaves the firer, in the firer's own frame.
struct Side {
  const char* name;
  float yaw;  // the firer's attitude, binary degrees about y
  float local_x;
  const char* side;
};

void PrintTo(const Side& c, std::ostream* os)
{
  *os << c.name;
}

class TraceSide : public Trace, public testing::WithParamInterface<Side> {};

TEST_P(TraceSide, ShotSaysTheSideItLeavesFrom)
{
  const Side& c = GetParam();
  struct unit* f = &unit[3];
  f->active = true;
  f->pos = {100, -20, 50};
  get_y_rotate_matrix_f(&f->m, c.yaw);
  // The firer's rows are its own axes in world coordinates: its x axis is
  // the first row.
  shot[7].active = true;
  shot[7].property = 3;
  shot[7].t = 999;
  shot[7].pos = {f->pos.x + c.local_x * f->m.v[0][0] + 2 * f->m.v[2][0], f->pos.y + c.local_x * f->m.v[0][1],
                 f->pos.z + c.local_x * f->m.v[0][2] + 2 * f->m.v[2][2]};
  EXPECT_EQ(printed([] { trace_shot(7); }),
            std::string("trace shot slot=7 unit=3 side=") + c.side + " t=999 pass=0\n");
}

INSTANTIATE_TEST_SUITE_P(Shots, TraceSide,
                         testing::Values(Side{"LeftAhead", 0, -1.5f, "left"},
                                         Side{"RightAhead", 0, 1.5f, "right"},
                                         Side{"LeftTurned", 64, -1.5f, "left"},
                                         Side{"RightTurned", 64, 1.5f, "right"},
                                         Side{"LeftTurnedBack", 128, -0.2f, "left"}),
                         [](const testing::TestParamInfo<Side>& i) { return std::string(i.param.name); });

TEST_F(Trace, MissileSaysItsLauncherTargetAndKind)
{
  unit[20].active = true;
  unit[20].property = 0;
  unit[20].target = 13;
  unit[20].status = AI_ATTACKING;
  unit[20].t = 4321;
  EXPECT_EQ(printed([] { trace_missile(20); }),
            "trace missile slot=20 unit=0 target=13 kind=homing t=4321 pass=0\n");
  unit[20].status = AI_DUMBFIRE;
  unit[20].target = 0;
  EXPECT_EQ(printed([] { trace_missile(20); }),
            "trace missile slot=20 unit=0 target=0 kind=straight t=4321 pass=0\n");
}

// The pass number, not the clock, tells which shots left together: the
// clock may tick between two shots of one pass.
TEST_F(Trace, ShotsCarryTheNumberOfTheirPass)
{
  shot[1].active = shot[2].active = shot[3].active = true;
  shot[1].t = 500;
  shot[2].t = 501;  // same pass, a tick later
  shot[3].t = 501;  // next pass, same reading
  std::string first = printed([] {
    trace_shot(1);
    trace_shot(2);
  });
  EXPECT_NE(first.find("t=500 pass=0\n"), std::string::npos) << first;
  EXPECT_NE(first.find("t=501 pass=0\n"), std::string::npos) << first;
  printed([] { trace_pass(); });
  std::string next = printed([] { trace_shot(3); });
  EXPECT_NE(next.find("t=501 pass=1\n"), std::string::npos) << next;
  reset_trace();
  std::string again = printed([] { trace_shot(3); });
  EXPECT_NE(again.find("pass=0\n"), std::string::npos) << "a new world counts from 0 again: " << again;
}

}  // namespace
