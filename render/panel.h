// Where things sit on the cockpit panel, shared by the drawing code, the
// picture generator and the tests.
//
// The panel picture is 640 x 113. On a wider screen it is cut at two seams
// into three sections: the left one (front scope, target and status plates)
// stays at the screen's left edge, the right one (emblem, own-ship plate,
// rear scope) at its right edge, and the middle one (the monitor) moves to
// the centre; filler plates close the two gaps. At 640 pixels nothing moves.
//
// Places are given as picture columns and as rows counted from the panel's
// bottom edge (OpenGL's way); on screen a place is its section's offset plus
// its column, and its row.
#ifndef PANEL_H
#define PANEL_H

#define PANEL_WIDTH 640
#define PANEL_HEIGHT 113

enum { SECTION_LEFT, SECTION_MIDDLE, SECTION_RIGHT };

// First picture column of the middle and of the right section; the columns
// just before them are plain panel metal.
#define SEAM_MIDDLE 253
#define SEAM_RIGHT 454

struct panel_rect {
  int section;
  int x, y, w, h;  // picture column, row from the bottom, size
};

// The monitor: the target and front views, and the noise.
static const panel_rect MONITOR_VIEW = {SECTION_MIDDLE, 265, 8, 175, 92};
// The monitor's caption bar along its top; the views keep out of it.
static const panel_rect MONITOR_CAPTION = {SECTION_MIDDLE, 265, 93, 175, 7};
static const panel_rect FRONT_SCOPE = {SECTION_LEFT, 17, 37, 43, 43};
static const panel_rect REAR_SCOPE = {SECTION_RIGHT, 582, 37, 43, 43};

// The rooms of the HUD text: dark plates in the picture (and the monitor's
// caption bar). Every HUD line is drawn inside its room and clipped to it.
enum { ROOM_STATUS, ROOM_TARGET, ROOM_CAPTION, ROOM_OWN_SHIP, HUD_ROOMS };
static const panel_rect HUD_ROOM[HUD_ROOMS] = {
    {SECTION_LEFT, 122, 18, 105, 27},  // joystick curve, frame rate, eyes
    {SECTION_LEFT, 122, 64, 57, 35},   // the target's values
    MONITOR_CAPTION,                   // "target view" / "front view"
    {SECTION_RIGHT, 505, 21, 67, 38},  // own ship and the missile counter
};

#endif
