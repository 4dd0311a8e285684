// Helpers of the scenario tests of the item family (qa-ds, qa-st, qa-zsq, qa-dlz): the
// tick, the time window of a program time against the bench's, and the screen checks
// that compare one colour of a snapshot with what the toolkit draws. The text-file and
// bench-log helpers are those of the whole-scheme tests.
#pragma once

#include <array>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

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

// Pixels of colour `colour` in a snapshot's disc of radius r around (cx, cy) (-1 when it
// cannot be read).
long count_colour_in_disc(const std::filesystem::path& png, int cx, int cy, int r, int colour);

// The pixels that differ in a rectangle of two snapshots (-1 when one cannot be read).
long region_difference(const std::filesystem::path& a, const std::filesystem::path& b, int x1,
                       int y1, int x2, int y2);

// qa-ds's default parameter lines (qa-ds.crc as it writes them).
std::vector<std::string> ds_default_lines();

// A parameter file from a program's default lines, those in `lines` replaced by number
// (1-based), its first `keep` lines only, in DOS text form.
std::string crc_from_defaults(std::vector<std::string> defaults,
                              const std::map<int, std::string>& lines, int keep);

// The report's item rows: the five values after the fault name (-1000 for dashes), those
// between the second and third rule of the first record, or of every record.
std::vector<std::array<double, 5>> report_value_rows(const std::string& text,
                                                     bool every_record = false);

// The pixels of the text of a yes/no box that differ from `text` (0: the box says it).
long box_text_difference(const std::filesystem::path& png, const char* text);

// A run refused at F9: the program ended normally, no frame but the exit's zero frame was
// clocked, the relay saw no start and the refusal's tone sounded.
void expect_nothing_started(const bench::ScenarioResult& r);

}   // namespace item_test
