// Helpers of the scenario tests of the item family (qa-ds, qa-st, qa-zsq, qa-dlz): the
// tick, the time window of a program time against the bench's, and the screen checks
// that compare one colour of a snapshot with what the toolkit draws. The text-file and
// bench-log helpers are those of the whole-scheme tests.
#pragma once

#include <filesystem>
#include <functional>
#include <string>

#include "ws_scenario_support.h"

namespace item_test {

using ws_test::frames_clocked;
using ws_test::lines_of;
using ws_test::TICK_MS;

// GB2312 of a narrow literal: the test sources are compiled to GB2312 as the program's.
bool contains(const std::string& hay, const char* gb);

// A program time lies 3 to 4 ticks after the bench's contact time minus its start.
void expect_program_time(double program_ms, double bench_ms, const std::string& what);

// The bench's fonts for drawings made in the test process.
void prepare_fonts();

// The pixels of (x1, y1)-(x2, y2) in colour `colour` that differ between the snapshot and
// what `draw` draws on a screen of colour `background`; -1 when the snapshot cannot be read.
long colour_mask_difference(const std::filesystem::path& png, int x1, int y1, int x2, int y2,
                            int background, int colour, const std::function<void()>& draw);

// The hint line shows `text` in blue.
bool hint_shows(const std::filesystem::path& png, const char* text);

// Pixels of colour `colour` in a snapshot's rectangle (-1 when it cannot be read).
long count_colour(const std::filesystem::path& png, int x1, int y1, int x2, int y2, int colour);

// The pixels that differ in a rectangle of two snapshots (-1 when one cannot be read).
long region_difference(const std::filesystem::path& a, const std::filesystem::path& b, int x1,
                       int y1, int x2, int y2);

}  // namespace item_test
