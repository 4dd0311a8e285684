// The simulated GPS receiver.
#include "gps.h"

#include <cstdio>
#include <ctime>

#include "pc/clock.h"
#include "pc/platform.h"

namespace bench {

namespace {
// Keeps a chain of timer events going, each one standing for a single change of the receiver's
// lines. start queues the first edge, fire sets the lines, sends the sentence when the edge is a
// whole second, and queues the next edge. Edges are held in true time, and schedule turns them
// into the layer's clock. stop breaks the chain by changing generation_, while setup decides
// whether later bytes arrive intact.
constexpr int64_t kSecond = 1000000000;
constexpr int64_t kPulse = 100000000;   // 100 ms

// Rounds down for negative times too: -1 ns gives second -1, not 0, so the remainder stays within
// 0 to 999999999.
int64_t floor_div(int64_t a, int64_t b) {
  int64_t q = a / b;
  return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

std::string clock_text(int64_t s) {
  time_t t = time_t(s);
  struct tm tm {};
  gmtime_r(&t, &tm);
  char buf[64];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", tm.tm_year + 1900, tm.tm_mon + 1,
                tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
  return buf;
}
}   // namespace

GpsReceiver::GpsReceiver(int com, TrueTime true_ns) : com_(com), true_ns_(std::move(true_ns)) {}

GpsReceiver::~GpsReceiver() { stop(); }

std::string GpsReceiver::sentence(int64_t true_s) {
  time_t t = time_t(true_s);
  struct tm tm {};
  gmtime_r(&t, &tm);
  char buf[64];
  std::snprintf(buf, sizeof buf, "A%04d%02d%02d%02d%02d%02d,1,08\r\n", tm.tm_year + 1900,
                tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
  return buf;
}

// From 59.0 the edges run 59.1, 59.9, 60.0; in a second that does not end a minute, 0.1 is
// followed by the next whole second.
int64_t GpsReceiver::next_edge_after(int64_t t) {
  int64_t s = floor_div(t, kSecond);
  int64_t frac = t - s * kSecond;
  bool minute_next = floor_div(s + 1, 60) * 60 == s + 1;
  if (frac < kPulse) return s * kSecond + kPulse;
  if (minute_next && frac < kSecond - kPulse) return (s + 1) * kSecond - kPulse;
  return (s + 1) * kSecond;
}

void GpsReceiver::start() {
  if (running_) return;
  running_ = true;
  int64_t now_true = true_ns_(pc::now_ns());
  char buf[96];
  std::snprintf(buf, sizeof buf, "COM%d receiver on, true time %s", com_,
                clock_text(floor_div(now_true, kSecond)).c_str());
  pc::bench_log("gps", buf);
  schedule(next_edge_after(now_true));
}

void GpsReceiver::stop() {
  running_ = false;
  // Without this, an event queued before stop would pass the running_ test after a new start, and
  // two chains would run.
  ++generation_;
}

void GpsReceiver::schedule(int64_t edge) {
  uint64_t now = pc::now_ns();
  int64_t ahead = edge - true_ns_(now);
  // A past edge fires at once; cast unsigned, a negative distance would become a huge delay.
  uint64_t at = ahead > 0 ? now + uint64_t(ahead) : now;
  unsigned gen = generation_;
  pc::schedule_at(at, [this, edge, gen] { fire(edge, gen); });
}

void GpsReceiver::fire(int64_t edge, unsigned generation) {
  if (!running_ || generation != generation_) return;
  int64_t s = floor_div(edge, kSecond);
  int64_t frac = edge - s * kSecond;
  uint8_t lines = lines_;
  bool send = false;
  if (frac == 0) {
    lines |= pc::MSR_CTS;
    // RI is up here only if the edge at .9 was fired, so a start at 59.95 counts no pulse at 60.0.
    if (lines & pc::MSR_RI) {
      lines &= uint8_t(~pc::MSR_RI);
      ++minutes_;
      pc::bench_log("gps", "minute pulse " + clock_text(s));
    }
    send = true;
  } else if (frac == kPulse) {
    lines &= uint8_t(~pc::MSR_CTS);
  } else {
    lines |= pc::MSR_RI;
  }
  // The lines change before the bytes go out, so CTS is already high when the sentence arrives.
  if (lines != lines_) {
    lines_ = lines;
    pc::serial_modem_lines(com_, lines_);
  }
  if (send) {
    for (char c : sentence(s)) {
      uint8_t b = uint8_t(c);
      pc::serial_receive(com_, matched_ ? b : uint8_t(b | 0x80));
    }
    ++sentences_;
  }
  // Far behind (the foreground stood still in real time): pick up at the present.
  int64_t now_true = true_ns_(pc::now_ns());
  int64_t next = next_edge_after(edge);
  // With edge 10.0 handled at 15.3, the next edge 10.1 is 5.2 s behind, so the chain jumps to
  // 16.0. Smaller delays are made up edge by edge.
  if (now_true - next > kSecond) next = next_edge_after(now_true);
  schedule(next);
}

void GpsReceiver::setup(unsigned baud, uint8_t line_control) {
  // The low two bits both set mean 8 data bits, and bit 3 clear means no parity: 03h matches, 0Bh
  // does not.
  bool matched = baud == 9600 && (line_control & 0x03) == 0x03 && !(line_control & 0x08);
  char buf[112];
  std::snprintf(buf, sizeof buf, "COM%d set up %u baud, line control %02Xh%s", com_, baud,
                line_control, matched ? "" : ": receiver sends 9600 8N1, bytes arrive garbled");
  pc::bench_log("gps", buf);
  matched_ = matched;
}

}   // namespace bench
