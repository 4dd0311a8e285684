// The bench as a whole, for tests running in the same process: what bench::attach put on
// the bus and behind the COM ports.
#pragma once
#include <string>

#include "gps.h"
#include "test_set.h"

namespace bench {

// The simulated test set, or nullptr (lpt not "sim", or not attached).
TestSet* test_set();
// The GPS receiver behind COM1/COM2 (com 1 or 2), or nullptr.
GpsReceiver* gps(int com);
// Operator script progress: actions done and in all.
size_t script_actions_done();
size_t script_actions_total();

// True time of the scripted run's start, in seconds of the local-time epoch, from
// "YYYY-MM-DD HH:MM:SS" (also with 'T'); false when the text is not such a time.
bool parse_start_time(const std::string& text, long long& seconds);

// The relay settings a program uses without --relay: relay-<program>.ini in the working
// directory when there is one, else relay.ini there, else "" (the model's defaults).
std::string default_relay_file(const std::string& program);

}   // namespace bench
