// The GPS receiver's sentence and pulse timing.
#include <gtest/gtest.h>

#include "bench.h"
#include "gps.h"

namespace {

constexpr int64_t S = 1'000'000'000, MS = 1'000'000;

TEST(GpsReceiver, SentenceCarriesTheTimeAtPositions9To14) {
  long long t = 0;
  ASSERT_TRUE(bench::parse_start_time("2026-01-05 12:34:56", t));
  std::string s = bench::GpsReceiver::sentence(t);
  EXPECT_EQ(s, "A20260105123456,1,08\r\n");
  ASSERT_EQ(s[0], 'A');
  EXPECT_EQ(s.substr(9, 6), "123456");
  EXPECT_EQ(s.find('A', 1), std::string::npos);   // an 'A' would restart the frame
}

TEST(GpsReceiver, StartTimeParsing) {
  long long t = 0;
  EXPECT_TRUE(bench::parse_start_time("2026-01-05T09:00:00", t));
  EXPECT_EQ(t % 86400, 9 * 3600);
  for (const char* bad : {"", "2026-01-05", "2026-13-01 00:00:00", "2026-02-30 00:00:00",
                          "2026-01-05 24:00:00", "2026-01-05 09:00:00x"}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(bench::parse_start_time(bad, t));
  }
}

// Edges: CTS up on the second, down 100 ms later; RI up 100 ms before a minute and down
// on the minute.
TEST(GpsReceiver, EdgesOfTheSecondAndMinutePulses) {
  const int64_t m = 600 * S;   // a whole minute
  struct Case {
    int64_t after, edge;
  } cases[] = {
      {m, m + 100 * MS},       // on the second: CTS falls next
      {m + 100 * MS, m + S},   // then the next second
      {m + 500 * MS, m + S},
      {m + 58 * S + 999 * MS, m + 59 * S},
      {m + 59 * S, m + 59 * S + 100 * MS},
      {m + 59 * S + 100 * MS, m + 59 * S + 900 * MS},   // RI rises before the minute
      {m + 59 * S + 900 * MS, m + 60 * S},              // and falls on it
      {m - 1, m},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.after);
    EXPECT_EQ(bench::GpsReceiver::next_edge_after(c.after), c.edge);
  }
}

}   // namespace
