// The modal dialogs: the list picker, the yes/no box and the device-number dialog. Each
// saves the screen under its box and gives it back exactly when it closes.
#include "pc/pc.h"
#include "toolkit.h"
#include "toolkit_local.h"

using toolkit_local::line_in;
using toolkit_local::ModalMouse;
using toolkit_local::poll_modal_mouse;
using toolkit_local::SavedArea;
using toolkit_local::solid_bar;

// May stay null, in which case it is skipped. message_box calls it on every pass, for notices as
// well as questions, and pointer and keys wait until it returns, so it has to be quick.
void (*yes_no_idle_hook)() = nullptr;

namespace {

// The casts are required: braces do not accept a narrowing from int to int16_t.
Rect make_rect(int x1, int y1, int x2, int y2) {
  return Rect{int16_t(x1), int16_t(y1), int16_t(x2), int16_t(y2)};
}

// The closing steps every dialog shares (the pointer is shown again by the caller).
void close_dialog(SavedArea& area, const Rect& focus, int colour) {
  // The pointer goes first so that it is not in the picture while the saved screen is put back.
  // The drawing colour comes last and returns to what the caller had before the dialog changed it.
  hide_pointer();
  toolkit_local::release_pointer();
  unhighlight_rect(&focus);
  toolkit_local::restore_area(area);
  pc::gfx::set_color(colour);
}

// Where the pointer is now (for the modal loops' move detection).
ModalMouse mouse_at(int x, int y) {
  int px = x, py = y;
  char left = 0, right = 0;
  read_pointer(&px, &py, &left, &right);
  return ModalMouse{px, py, false};
}

enum class Shape { arrow, hand };

// The one button of a notice, in the middle of the box.
constexpr Rect NOTICE_BUTTON = {300, 176, 360, 195};

// Remembers the shape in use, so a loop can call this on every pass and the pointer is set only
// when the shape differs. current must match the real pointer; if other code changes the shape,
// the caller has to correct it.
void set_shape(Shape& current, Shape wanted) {
  if (current == wanted) return;
  current = wanted;
  if (wanted == Shape::hand)
    set_hand_pointer();
  else
    set_arrow_pointer();
}

}   // namespace

// ---- list picker ---------------------------------------------------------------------------

int pick_from_list(int x1, int y1, int x2, int count, const char* const* table, int first,
                   int current, const char* title) {
  const uint8_t was_shown = pointer_shown;
  const int colour = pc::gfx::get_color();
  // An empty list leaves before anything is drawn or hidden and gives the current choice back.
  if (count < 1 || !table) return current;
  // Above the first row there are 40 pixels for title and frame, and 10 remain below the last.
  // With y1 = 50 and three entries the box ends at 50 + 66 + 50 = 166.
  const int bottom = y1 + 22 * count + 50;
  if (was_shown) hide_pointer();
  SavedArea area = toolkit_local::save_area(x1, y1, x2, bottom);
  // Without a copy of the screen the box could not be removed again, so it is not opened. The
  // caller gets the same result as after a cancel.
  if (!area.buffer) {
    warn_no_memory();
    if (was_shown) show_pointer();
    return current;
  }

  solid_bar(x1, y1, x2, bottom, 7);
  pc::gfx::set_color(0);
  pc::gfx::rectangle(x1, y1, x2, bottom);
  solid_bar(x1 + 2, y1 + 2, x2 - 2, y1 + 24, 1);
  draw_text(x1 + 15, y1 + 10, 0, 14, title, TEXT_NORMAL);
  line_in(x1 + 2, y1 + 24, x2 - 2, y1 + 24, 0);
  line_in(x1 + 5, y1 + 32, x1 + 5, bottom - 5, 0);
  line_in(x1 + 5, y1 + 32, x2 - 5, y1 + 32, 0);
  line_in(x1 + 5, bottom - 5, x2 - 5, bottom - 5, 15);
  line_in(x2 - 5, y1 + 32, x2 - 5, bottom - 5, 15);

  auto row_top = [&](int i) { return y1 + 40 + 22 * i; };
  // Neighbouring rows share a frame line, because the bottom of row i is the top of row i + 1.
  for (int i = 0; i < count; ++i) {
    pc::gfx::set_color(1);
    pc::gfx::rectangle(x1 + 10, row_top(i), x2 - 10, row_top(i) + 22);
    draw_text(x1 + 20, row_top(i) + 5, 0, 0, table[first + i], TEXT_NORMAL);
  }
  auto row_rect = [&](int i) { return make_rect(x1 + 11, row_top(i), x2 - 11, row_top(i) + 22); };

  // sel counts from the first row shown, while current and the result count from the start of
  // table. With first 1, count 3 and current 2, sel is 1. A current outside the shown part starts
  // on row 0.
  int sel = (current >= first && current <= first + count - 1) ? current - first : 0;
  Rect focus = row_rect(sel);
  highlight_rect(&focus);

  // The pointer is held to the area of the rows, so a click cannot fall outside the list.
  limit_pointer_x(x1 + 10, x2 - 10);
  limit_pointer_y(y1 + 40, bottom - 5);
  set_hand_pointer();
  move_pointer(x2 - 21, row_top(sel) + 10);
  show_pointer();

  // focus must still hold the old row when the highlight is removed, so it is replaced only
  // afterwards.
  auto select = [&](int row) {
    if (row == sel) return;
    unhighlight_rect(&focus);
    sel = row;
    focus = row_rect(sel);
    highlight_rect(&focus);
  };

  ModalMouse mouse = mouse_at(x2 - 21, row_top(sel) + 10);
  int result = 0;   // 1 accepted, -1 cancelled
  while (result == 0) {
    bool moved = false;
    const int click = poll_modal_mouse(mouse, moved);
    // The row follows the pointer only when it moves; a pointer at rest does not undo a choice
    // made with the arrow keys. A y on a shared frame line belongs to the row above it.
    if (moved) {
      for (int i = 0; i < count; ++i)
        if (mouse.y > row_top(i) && mouse.y <= row_top(i) + 22) {
          select(i);
          break;
        }
    }
    // A click accepts the selected row without looking at its own position, so one in the strip
    // under the last row also counts.
    if (click) {
      result = 1;
      break;
    }
    // Reading stops at the deciding key, and any keys typed after it stay in the buffer for the
    // caller.
    while (result == 0 && key_waiting()) {
      const int k = read_key_code();
      if (k == KEY_ENTER)
        result = 1;
      else if (k == KEY_ESC)
        result = -1;
      else if (k == KEY_UP || k == KEY_LEFT)
        select(sel == 0 ? count - 1 : sel - 1);
      else if (k == KEY_DOWN || k == KEY_RIGHT)
        select(sel == count - 1 ? 0 : sel + 1);
    }
  }

  close_dialog(area, focus, colour);
  if (was_shown) show_pointer();
  // A cancel returns current unchanged, even if it lies outside the list.
  return result == 1 ? first + sel : current;
}

// ---- yes/no box ----------------------------------------------------------------------------

namespace {

// The message box: yes and no (result 1 or 2), or one button that only acknowledges the
// message (result 1).
int message_box(const char* title, const char* text, int default_button, bool single) {
  const uint8_t was_shown = pointer_shown;
  const int colour = pc::gfx::get_color();
  if (was_shown) hide_pointer();
  SavedArea area = toolkit_local::save_area(180, 100, 480, 215);
  if (!area.buffer) {
    warn_no_memory();
    if (was_shown) show_pointer();
    // A question that cannot be shown is answered with no, and a notice counts as acknowledged.
    return single ? 1 : 2;
  }

  solid_bar(180, 100, 480, 215, 7);
  pc::gfx::set_color(0);
  pc::gfx::rectangle(180, 100, 480, 215);
  pc::gfx::rectangle(182, 102, 478, 213);
  solid_bar(182, 102, 478, 124, 1);
  line_in(182, 124, 478, 124, 15);
  line_in(182, 125, 478, 125, 0);
  draw_text(302, 107, 0, 14, title, TEXT_NORMAL);
  draw_text(207, 142, 0, 1, text, TEXT_NORMAL);
  if (single) {
    draw_button(NOTICE_BUTTON.x1, NOTICE_BUTTON.y1, NOTICE_BUTTON.x2, NOTICE_BUTTON.y2, 7,
                " 确  定", 1);
  } else {
    draw_button(237, 176, 297, 195, 7, "   是", 1);
    draw_button(347, 176, 407, 195, 7, "   否", 1);
  }

  // Any default other than 1 means no. A notice has only button 1.
  int button = single || default_button == 1 ? 1 : 2;
  // For b = 1 this gives x 237 to 297 and for b = 2 x 347 to 407, the two buttons as drawn above.
  auto button_rect = [single](int b) {
    return single ? NOTICE_BUTTON : make_rect(110 * b + 127, 176, 110 * b + 187, 195);
  };
  Rect focus = button_rect(button);
  highlight_rect(&focus);
  set_hand_pointer();
  Shape shape = Shape::hand;
  show_pointer();

  // With two buttons, left and right do the same: each goes to the other one.
  auto move_highlight = [&]() {
    if (single) return;
    unhighlight_rect(&focus);
    button = button == 1 ? 2 : 1;
    focus = button_rect(button);
    highlight_rect(&focus);
  };

  ModalMouse mouse = mouse_at(0, 0);
  int result = 0;
  while (result == 0) {
    // The loop holds up the rest of the program, so the clock is kept running from here.
    update_clock();
    if (yes_no_idle_hook) yes_no_idle_hook();

    bool moved = false;
    const int click = poll_modal_mouse(mouse, moved);
    const bool in_band = mouse.y >= 176 && mouse.y <= 195;
    const bool over_yes = in_band && mouse.x >= 237 && mouse.x <= 296;
    const bool over_no = in_band && mouse.x >= 347 && mouse.x <= 406;
    const bool over_ok = in_band && mouse.x >= NOTICE_BUTTON.x1 && mouse.x <= NOTICE_BUTTON.x2;
    const bool over_button =
        single ? over_ok : over_yes || (in_band && mouse.x >= 347 && mouse.x <= 407);
    set_shape(shape, over_button ? Shape::hand : Shape::arrow);
    // A click beside the buttons is ignored and the box stays open.
    if (click && in_band) {
      if (single ? over_ok : over_yes)
        result = 1;
      else if (!single && over_no)
        result = 2;
      if (result) break;
    }

    // Enter takes the highlighted button, while the letters answer directly whatever is
    // highlighted. In a notice Esc, Y and N all simply close it.
    while (result == 0 && key_waiting()) {
      const int k = read_key_code();
      if (k == KEY_ENTER)
        result = button;
      else if (single && (k == KEY_ESC || k == 'Y' || k == 'y' || k == 'N' || k == 'n'))
        result = 1;
      else if (k == 'Y' || k == 'y')
        result = 1;
      else if (k == 'N' || k == 'n' || k == KEY_ESC)
        result = 2;
      else if (k == KEY_LEFT || k == KEY_RIGHT)
        move_highlight();
    }
  }

  close_dialog(area, focus, colour);
  if (was_shown) show_pointer();
  return result;
}

}   // namespace

// Returns 1 for yes and 2 for no. Esc and a lack of memory give 2 as well, so the caller should
// put the harmless outcome on no.
int ask_yes_no(const char* title, const char* text, int default_button) {
  return message_box(title, text, default_button, false);
}

void show_notice(const char* title, const char* text) { message_box(title, text, 1, true); }

// ---- device-number dialog ---------------------------------------------------------------------

int edit_device_number(char* device_number) {
  // Returns 1 when confirmed and 2 on Esc or when the screen cannot be saved. device_number is
  // edited directly, so text accepted in the editor stays even if the dialog is then left with
  // Esc. The buffer needs 16 bytes, for 15 characters and the terminator.
  const int colour = pc::gfx::get_color();
  hide_pointer();
  // The saved area is 3 pixels larger than the panel on each side.
  SavedArea area = toolkit_local::save_area(177, 107, 483, 293);
  if (!area.buffer) {
    warn_no_memory();
    show_pointer();
    return 2;
  }
  limit_pointer_x(180, 480);
  limit_pointer_y(110, 290);

  draw_titled_panel(180, 110, 480, 290, 9, 11, " 请输入被测试设备的参数：");
  draw_text(200, 183, 1, 0, " 设备编号：", TEXT_NORMAL);
  draw_value_field(290, 180, 420, 199, device_number, 0);
  draw_button(290, 258, 375, 277, 7, "   确 认", 1);

  const Rect field_rect = make_rect(290, 180, 420, 199);
  const Rect button_rect = make_rect(290, 258, 375, 277);
  int item = 1;   // 1 the field, 3 the button
  Rect focus = field_rect;
  highlight_rect(&focus);
  move_pointer(460, 270);
  set_arrow_pointer();
  Shape shape = Shape::arrow;
  show_pointer();

  // Only moves the highlight; opening the editor or confirming is decided by the loop.
  auto focus_item = [&](int wanted) {
    if (wanted == item) return;
    unhighlight_rect(&focus);
    item = wanted;
    focus = item == 1 ? field_rect : button_rect;
    highlight_rect(&focus);
  };
  auto over = [](const ModalMouse& m, const Rect& r) {
    return m.x >= r.x1 && m.x <= r.x2 && m.y >= r.y1 && m.y <= r.y2;
  };

  ModalMouse mouse = mouse_at(460, 270);
  int result = 0;
  while (result == 0) {
    int activate = 0;
    bool moved = false;
    const int click = poll_modal_mouse(mouse, moved);
    const bool on_field = over(mouse, field_rect);
    const bool on_button = over(mouse, button_rect);
    if (moved) set_shape(shape, (on_field || on_button) ? Shape::hand : Shape::arrow);
    // A click on the field or button focuses and activates it in one step. A click elsewhere does
    // nothing, and the keys are read as usual.
    if (click && (on_field || on_button)) {
      focus_item(on_field ? 1 : 3);
      activate = 1;
    } else {
      // Stops after Enter, so that the keys typed behind it reach the text editor and are not used
      // up here.
      while (!activate && result == 0 && key_waiting()) {
        const int k = read_key_code();
        if (k == KEY_ENTER)
          activate = 1;
        else if (k == KEY_ESC)
          result = 2;
        else if (k == KEY_UP || k == KEY_DOWN)
          focus_item(item == 1 ? 3 : 1);
      }
    }
    if (!activate) continue;
    if (item == 3) {
      result = 1;
    } else {
      // The highlight comes off before the editor draws over the field, and goes back on once the
      // field has been repainted with the new text.
      unhighlight_rect(&focus);
      edit_text(290, 180, 420, 198, 15, device_number);
      draw_value_field(290, 180, 420, 199, device_number, 0);
      highlight_rect(&focus);
      // The keypad editor gives the pointer its arrow back.
      shape = Shape::arrow;
    }
  }

  close_dialog(area, focus, colour);
  show_pointer();
  return result;
}
