// qa-rcl: the actions of the nine menu items.
#include "rcl.h"

namespace {

// Text reports only: the reclosing test keeps no curve file.
const StatePanelMenu menu = {
    5, rcl_place_field_focus, rcl_draw_page, &rcl_report_names,
    0, rcl_start_test,        rcl_end_test,  rcl_ask_leave,
};

}   // namespace

void rcl_activate_menu_item() { activate_state_panel_menu_item(menu); }
