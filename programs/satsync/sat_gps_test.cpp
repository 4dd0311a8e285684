// The receiver's rules: the time message framing, the earliest trigger time, the arm
// time, the trigger check across hours and midnight, the line-control byte.
#include <gtest/gtest.h>

#include <string>

#include "satsync.h"

namespace {

// Feeds a string; the number of frames taken and the last time taken.
int feed(GpsFrameReader& r, const std::string& s, int* h = nullptr, int* m = nullptr,
         int* sec = nullptr) {
  int frames = 0;
  for (char c : s) {
    if (r.feed(uint8_t(c))) {
      ++frames;
      if (h) *h = r.hour();
      if (m) *m = r.minute();
      if (sec) *sec = r.second();
    }
  }
  return frames;
}

TEST(GpsFrame, TakesTheTimeAtPositionsNineToFourteen) {
  struct Case {
    const char* text;
    int frames, hour, minute, second;
  } cases[] = {
      {"Axxxxxxxx123456", 1, 12, 34, 56},
      {"A20250101080000,1,08\r\n", 1, 8, 0, 0},
      // An 'A' inside a frame starts it again from there.
      {"A20250101A20250101121314", 1, 12, 13, 14},
      {"A20250A20250101101112", 1, 10, 11, 12},
      // Digits that are no time of day are not taken; the next frame is.
      {"A20250101256100A20250101235959", 1, 23, 59, 59},
      {"A2025010108:0:00", 0, -1, -1, -1},
      {"noise 20250101080000", 0, -1, -1, -1},
  };
  for (const Case& c : cases) {
    GpsFrameReader r;
    int h = -1, m = -1, s = -1;
    EXPECT_EQ(feed(r, c.text, &h, &m, &s), c.frames) << c.text;
    if (c.hour >= 0) {
      EXPECT_EQ(h, c.hour) << c.text;
      EXPECT_EQ(m, c.minute) << c.text;
      EXPECT_EQ(s, c.second) << c.text;
    }
  }
}

TEST(GpsFrame, GarbledBytesGiveNoFrame) {
  GpsFrameReader r;
  std::string garbled;
  for (char c : std::string("A20250101080000,1,08\r\n")) garbled += char(uint8_t(c) | 0x80);
  EXPECT_EQ(feed(r, garbled + garbled), 0);
}

TEST(TriggerTime, EarliestTriggerTime) {
  struct Case {
    int h, m, s, eh, em;
  } cases[] = {
      {10, 58, 35, 11, 1},  {23, 58, 40, 0, 1},  {10, 20, 29, 10, 22}, {10, 20, 30, 10, 23},
      {14, 57, 29, 14, 59}, {14, 57, 30, 15, 0}, {23, 57, 0, 23, 59},  {0, 0, 0, 0, 2},
  };
  for (const Case& c : cases) {
    const TriggerTime e = earliest_trigger_time(c.h, c.m, c.s);
    EXPECT_EQ(e.hour, c.eh) << c.h << ":" << c.m << ":" << c.s;
    EXPECT_EQ(e.minute, c.em) << c.h << ":" << c.m << ":" << c.s;
  }
}

TEST(TriggerTime, ArmTimeIsTheMinuteBefore) {
  struct Case {
    int h, m, ah, am;
  } cases[] = {{12, 0, 11, 59}, {0, 0, 23, 59}, {14, 23, 14, 22}, {15, 0, 14, 59}};
  for (const Case& c : cases) {
    const TriggerTime a = arm_time_of(TriggerTime{int16_t(c.h), int16_t(c.m)});
    EXPECT_EQ(a.hour, c.ah);
    EXPECT_EQ(a.minute, c.am);
  }
}

TEST(SerialPort, LineControlByte) {
  struct Case {
    SerialPortSettings s;
    uint8_t byte;
  } cases[] = {
      {{0, 0, 0, 0, 0}, 0xE3},
      {{1, 7, 2, 1, 1}, 0x1E},
      {{0, 3, 1, 0, 0}, 0x8B},
      // Out-of-table values count as the first entry.
      {{0, 9, -1, 5, 3}, 0xE3},
  };
  for (const Case& c : cases) EXPECT_EQ(serial_line_control(c.s), c.byte);
  EXPECT_EQ(gps_uart_of(0).data, 0x3F8);
  EXPECT_EQ(gps_uart_of(0).modem_status, 0x3FE);
  EXPECT_EQ(gps_uart_of(1).line_status, 0x2FD);
}

}   // namespace
