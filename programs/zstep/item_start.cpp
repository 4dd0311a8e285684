// The start of an item test: checks, 3 s of zero output, the pre-fault output with its
// confirmation, then the program's item run.
#include "zstep_lib.h"
#include "pc/pc.h"

void start_item_test() {
  focus_menu_item(current_page);
  move_pointer(pointer_x, pointer_y);

  test_running = 0;
  show_hint("提示：请稍候, ...");
  set_wait_pointer();
  const ItemFamilyProgram& p = *item_program;
  if (p.check_settings && p.check_settings() != 0) {
    beep(test_running);
    set_arrow_pointer();
    return;
  }

  if (!item_output_prefault_and_confirm(build_prefault_set, true)) return;
  if (p.draw_result_header) p.draw_result_header();
  if (p.run_items)
    p.run_items();
  else
    end_item_test();
}
