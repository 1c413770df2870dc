// How a window is shared between the view and the cockpit panel: the one
// scale of the whole panel, from the window's size, and the rows it takes.
#ifndef LAYOUT_H
#define LAYOUT_H

// The panel's artwork is 640 x 113; it grows by whole steps, so every
// picture pixel becomes a square block: one step per 480 rows of the window,
// no more steps than 640 columns fit across it, and at least 1.
int panel_scale(int w, int h);

// Rows the panel takes along the bottom of a w x h window.
int panel_rows(int w, int h);

#endif
