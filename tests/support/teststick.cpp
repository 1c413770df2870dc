// A joystick for tests, registered like any Allegro joystick driver.
#include "teststick.h"

// Feeds Allegro's joystick layer from plain arrays: a test sets them, and the next poll copies
// them into joy[0]. The plugged flag is read only when the driver starts, so set it before
// installing the joystick.
int test_pos[3];
int test_button[4];
bool test_stick_plugged = true;

static int test_stick_poll(void)
{
  for (int a = 0; a < 3; a++)
    joy[0].stick[0].axis[a].pos = test_pos[a];
  for (int b = 0; b < 4; b++)
    joy[0].button[b].b = test_button[b];
  return 0;
}

static int test_stick_init(void)
{
  // A failed init sends Allegro on to the next entry in the list, joystick_none.
  if (!test_stick_plugged)
    return -1;
  num_joysticks = 1;
  joy[0].flags = JOYFLAG_ANALOGUE | JOYFLAG_SIGNED;
  joy[0].num_sticks = 1;
  joy[0].num_buttons = 4;
  joy[0].stick[0].flags = JOYFLAG_ANALOGUE | JOYFLAG_SIGNED;
  joy[0].stick[0].num_axis = 3;
  // Fills joy[0] at once, so it holds the test's values before the first poll.
  test_stick_poll();
  return 0;
}

static void test_stick_exit(void) { num_joysticks = 0; }
static int test_stick_nop(void) { return 0; }
static AL_CONST char* test_stick_calname(int) { return NULL; }
static int test_stick_calibrate(int) { return -1; }

static JOYSTICK_DRIVER test_stick = {
  TEST_STICK_ID, "", "", "Test stick",
  test_stick_init, test_stick_exit, test_stick_poll,
  test_stick_nop, test_stick_nop, test_stick_calname, test_stick_calibrate,
};

static _DRIVER_INFO test_system_list[] = {
  { TEST_STICK_ID, &test_stick, TRUE },
  { JOY_TYPE_NONE, &joystick_none, TRUE },
  { 0, NULL, 0 },
};

_DRIVER_INFO* test_system_drivers(void) { return test_system_list; }
