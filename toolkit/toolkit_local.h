// Helpers shared by the toolkit's own files.
#pragma once

#include "toolkit.h"

namespace toolkit_local {

// The drawing discipline: the pointer hidden while drawing when it was shown, and the
// drawing colour given back at the end.
struct DrawScope {
  uint8_t was_shown;
  int colour;
  DrawScope();
  ~DrawScope();
  DrawScope(const DrawScope&) = delete;
  DrawScope& operator=(const DrawScope&) = delete;
};

// A solid bar in a colour (the fill style is left solid in that colour).
void solid_bar(int x1, int y1, int x2, int y2, int colour);
// A line in a colour.
void line_in(int x1, int y1, int x2, int y2, int colour);

// A saved screen area for a modal box; buffer is nullptr when no memory could be had.
struct SavedArea {
  int x, y;
  void* buffer;
};
SavedArea save_area(int x1, int y1, int x2, int y2);
void restore_area(SavedArea& area);   // puts it back and frees it

// The modal loops' mouse rule: a left press counts only when armed; after every poll the
// loop waits until both buttons are released and then arms.
struct ModalMouse {
  int x, y;   // last position read
  bool armed;
};
// Reads the pointer into m (from the last position, buttons up); returns 1 when an armed
// left press was seen. Then waits until both buttons are released and arms.
int poll_modal_mouse(ModalMouse& m, bool& moved);

// The modal boxes give the pointer the full screen and the arrow when they close.
void release_pointer();

}   // namespace toolkit_local
