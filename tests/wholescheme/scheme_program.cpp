// What the state-panel programs do alike around their own settings: the fix-ups of the
// fault settings after the parameter file is read, the save of the parameter file, and
// the question on leaving.
#include "scheme.h"

void fix_loaded_fault_settings() {
  WholeSchemeSettings& s = scheme_settings;
  // Zl is derived from Zd and the multiple; the file's copy of it is not trusted.
  s.zl.mag = s.zd.mag * s.multiple;
  s.zl.ang = s.zd.ang;
  if (s.conversion.reference == 0 && s.conversion.conversion_time < 0.001f)
    s.conversion.conversion_time = 0.1f;
  // Only one of A, B, C can be the three-phase trip contact.
  int three = -1;
  for (int p = 0; p < 3; ++p) {
    if (s.contacts.contact_mode[p] != CONTACT_THREE_PHASE) continue;
    if (three < 0) three = p;
    else s.contacts.contact_mode[p] = CONTACT_OFF;
  }
  if (three >= 0)
    for (int p = 0; p < 3; ++p)
      if (p != three) s.contacts.contact_mode[p] = CONTACT_OFF;
}

bool save_parameter_fields(const char* dos_path, const ParamField* fields, int count) {
  if (!write_parameter_file(dos_path, fields, count)) {
    report_write_failure("参数保存", dos_path);
    return false;
  }
  params_changed = 0;
  results_unsaved = 0;
  return true;
}

void ask_leave_and_save(bool (*save_parameters)()) {
  if (ask_yes_no("退出程序", "确认是否退出程序？", 1) != 1) return;
  // A failed save keeps the program open, so the settings are not lost unnoticed.
  if (params_changed && ask_yes_no("参数保存", "是否保存当前参数设置？", 1) == 1 &&
      !save_parameters())
    return;
  quit_requested = 1;
}
