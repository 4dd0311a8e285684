// The status-line clock with its animated word, the speaker tone, the time limit for
// high output currents and the search for the parallel port of the test set.
#include <cstdio>

#include "pc/pc.h"
#include "toolkit.h"

// Four separate services share this file; only the clock keeps state. update_clock is meant to be
// called again and again: it compares the time with the values last drawn and repaints just the
// fields that differ. A last_hour of -1 means that nothing is drawn yet and makes the next call
// draw the date too.
StatusClock status_clock = {-1, -1, -1, 0};

namespace {

constexpr const char* PRODUCT_WORD = "VORNA";

void draw_product_letter(int k, int colour) {
  char letter[2] = {PRODUCT_WORD[k], 0};
  draw_text(10 * k, 470, 0, colour, letter, TEXT_SMALL);
}

// One step per change of the second. The first pass adds the letters one by one, then the whole
// word goes off and on; after that all but the first letter are erased, and the cycle resumes at
// step 1 because letter 0 is still there.
void animation_step() {
  int16_t& step = status_clock.anim_step;
  if (step >= 0 && step <= 4) {
    draw_product_letter(step, 4);
    step = int16_t(step + 1);
  } else if (step == 5) {
    for (int k = 0; k < 5; ++k) draw_product_letter(k, 0);
    step = 6;
  } else if (step == 6) {
    for (int k = 0; k < 5; ++k) draw_product_letter(k, 4);
    step = 7;
  } else {
    for (int k = 1; k < 5; ++k) draw_product_letter(k, 0);
    step = 1;
  }
}

// Erases the old value of one clock field (when there is one) and draws the new one.
void redraw_clock_field(int x, const char* format, int16_t& last, int now) {
  char text[16];
  // The old digits are wiped by drawing the same text again in colour 0, so format must not change
  // between calls for one field. A negative value means there is nothing to wipe.
  if (last >= 0) {
    std::snprintf(text, sizeof text, format, last);
    draw_text(x, 470, 1, 0, text, TEXT_SMALL);
  }
  std::snprintf(text, sizeof text, format, now);
  draw_text(x, 470, 1, 14, text, TEXT_SMALL);
  last = int16_t(now);
}

}   // namespace

void update_clock() {
  if (status_clock.last_hour == -1) {
    const pc::DosDate d = pc::get_date();
    fill_rect(440, 465, 560, 482, 0);
    char date[32];
    std::snprintf(date, sizeof date, "%04d-%02d-%02d", d.year, d.month, d.day);
    draw_text(440, 470, 1, 14, date, TEXT_SMALL);
  }
  const pc::DosTime t = pc::get_time();
  // Tests for a difference, not elapsed time: after a gap of several seconds the word still
  // advances by one step.
  if (t.second != status_clock.last_second) {
    redraw_clock_field(608, "%02d", status_clock.last_second, t.second);
    animation_step();
  }
  if (t.minute != status_clock.last_minute)
    redraw_clock_field(584, "%02d:", status_clock.last_minute, t.minute);
  if (t.hour != status_clock.last_hour)
    redraw_clock_field(560, "%02d:", status_clock.last_hour, t.hour);
}

// Blocks until the tone ends: 10 s for 1, 100 ms for any other value.
void beep(int long_tone) {
  pc::sound(500);
  if (long_tone == 1) {
    // The 10 s tone sounds while a test runs: the output guard keeps running under it.
    const uint64_t end = pc::now_ns() + 10000ull * 1000000ull;
    for (uint64_t now = pc::now_ns(); now < end; now = pc::now_ns()) {
      if (live_output_guard) live_output_guard();
      // Rounds up, so 2.3 ms left waits 3 ms; rounding down would turn the last fraction into
      // delays of 0. Slices of at most 10 ms keep the guard running often.
      const uint64_t left_ms = (end - now + 999999ull) / 1000000ull;
      pc::delay(unsigned(left_ms < 10 ? left_ms : 10));
    }
  } else {
    pc::delay(100);
  }
  pc::nosound();
}

// The highest class reached by any current decides, and the number of currents in it divides the
// limit: 35, 25, 0 gives 10 / 1 = 10, and 20, 20, 5 gives 60 / 2 = 30.
int16_t high_current_time_limit(float Ia, float Ib, float Ic) {
  const float currents[3] = {Ia, Ib, Ic};
  int at_30 = 0, at_20 = 0, above_10 = 0;
  for (float i : currents) {
    if (i >= 30.0f) ++at_30;
    if (i >= 20.0f) ++at_20;
    if (i > 10.0f) ++above_10;
  }
  if (at_30 > 0) return int16_t(10 / at_30);
  if (at_20 > 0) return int16_t(60 / at_20);
  // Avoids a division by zero when no current is above 10; the limit is then 180.
  if (above_10 < 1) above_10 = 1;
  return int16_t(180 / above_10);
}

// A port counts as present when its data register gives back the AAh written to it; the first
// match in list order wins. The outputs are set only when 1 is returned.
int find_lpt_port(int* data, int* control, int* status) {
  static const uint16_t bases[3] = {0x378, 0x3BC, 0x278};
  for (uint16_t base : bases) pc::out_port(base, 0xAA);
  for (uint16_t base : bases) {
    if (pc::in_port(base) == 0xAA) {
      *data = base;
      *status = base + 1;
      *control = base + 2;
      return 1;
    }
  }
  pc::text_print("No LPT is Available! Press any key to exit...\n");
  pc::text_wait_key();
  return 0;
}
