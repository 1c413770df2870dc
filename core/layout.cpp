// The panel's scale and rows for a window size.
#include "layout.h"

#include "inputINI.h"

int panel_scale(int w, int h)
{
  int by_height = h / 480;
  int by_width = w / 640;
  int s = by_height < by_width ? by_height : by_width;
  return s > 1 ? s : 1;
}

int panel_rows(int w, int h)
{
  return PANEL_ROWS * panel_scale(w, h);
}
