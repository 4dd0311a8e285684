// qa-ws: the actions of the nine menu items.
#include "ws.h"

namespace {

const StatePanelMenu menu = {
    5,   ws_place_field_focus, ws_draw_page, &ws_report_names,
    365, ws_start_test,        ws_end_test,  ws_ask_leave,
};

}   // namespace

void ws_activate_menu_item() { activate_state_panel_menu_item(menu); }
