// Small COMTRADE records for the qa-rpl tests, and the virtual PC of the in-process tests.
//
// The fault record: 50 Hz, 2000 samples a second from time stamp 0 to 200 ms (401
// samples), seven analog channels VA VB VC (kV) IA IB IC 3I0 (A), a 1999 record with PT
// 110000/100 and CT 600/5. Up to 100 ms the voltages are 57.735 V x 1100 r.m.s. and the
// currents 0; from 100 ms phase A is faulted: VA 7.93 V x 1100 (0.95 ohm of loop impedance
// at 5 A with K 0.67) and IA 5 A x 120 lagging by 90 degrees, 3I0 = IA.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "pc/pc.h"

namespace rpl_test {

constexpr int FAULT_RATE = 2000;
constexpr int FAULT_SAMPLES = 401;
constexpr double VOLT_STEP_KV = 0.01;   // multiplier a of the voltage channels
constexpr double AMP_STEP = 0.1;        // multiplier a of the current channels
constexpr double TICK_MS = 314.0 * 1000.0 / 1193180.0;

// Raw values of sample k (0-based) of the fault record, in configuration order.
inline std::array<int16_t, 7> fault_raw(int k) {
  const double t = double(k) / FAULT_RATE;
  const double w = 2.0 * M_PI * 50.0 * t;
  const bool fault = t >= 0.1 - 1e-9;
  const double r2 = std::sqrt(2.0);
  const double va = (fault ? 7.93 : 57.735) * 1100.0 * r2 * std::sin(w);
  const double vb = 57.735 * 1100.0 * r2 * std::sin(w - 2.0 * M_PI / 3.0);
  const double vc = 57.735 * 1100.0 * r2 * std::sin(w + 2.0 * M_PI / 3.0);
  const double ia = fault ? 5.0 * 120.0 * r2 * std::sin(w - M_PI / 2.0) : 0.0;
  auto kv = [](double v) { return int16_t(std::lround(v / 1000.0 / VOLT_STEP_KV)); };
  auto amp = [](double i) { return int16_t(std::lround(i / AMP_STEP)); };
  return {kv(va), kv(vb), kv(vc), amp(ia), 0, 0, amp(ia)};
}

// The primary value of a raw value of channel c (0-based).
inline double fault_value(int c, int16_t raw) {
  return c < 3 ? raw * VOLT_STEP_KV * 1000.0 : raw * AMP_STEP;
}

inline std::string fault_cfg(bool binary, const std::string& type_line = "") {
  std::string s =
      "TESTSTN,REC1,1999\r\n"
      "7,7A,0D\r\n"
      "1,VA,A,,kV,0.01,0,0,-32767,32767,110000,100,P\r\n"
      "2,VB,B,,kV,0.01,0,0,-32767,32767,110000,100,P\r\n"
      "3,VC,C,,kV,0.01,0,0,-32767,32767,110000,100,P\r\n"
      "4,IA,A,,A,0.1,0,0,-32767,32767,600,5,P\r\n"
      "5,IB,B,,A,0.1,0,0,-32767,32767,600,5,P\r\n"
      "6,IC,C,,A,0.1,0,0,-32767,32767,600,5,P\r\n"
      "7,3I0,N,,A,0.1,0,0,-32767,32767,600,5,P\r\n"
      "50\r\n"
      "1\r\n"
      "2000,401\r\n"
      "01/01/2025,07:59:59.900000\r\n"
      "01/01/2025,08:00:00.000000\r\n";
  s += type_line.empty() ? (binary ? "BINARY\r\n" : "ASCII\r\n") : type_line;
  return s;
}

inline std::string fault_dat_ascii(int samples = FAULT_SAMPLES) {
  std::string s;
  char line[128];
  for (int k = 0; k < samples; ++k) {
    const auto r = fault_raw(k);
    std::snprintf(line, sizeof line, "%d,%d,%d,%d,%d,%d,%d,%d,%d\r\n", k + 1, k * 500, r[0], r[1],
                  r[2], r[3], r[4], r[5], r[6]);
    s += line;
  }
  return s;
}

inline void put_u32(std::string& s, uint32_t v) {
  for (int i = 0; i < 4; ++i) s.push_back(char((v >> (8 * i)) & 0xFF));
}
inline void put_s16(std::string& s, int16_t v) {
  const uint16_t u = uint16_t(v);
  s.push_back(char(u & 0xFF));
  s.push_back(char(u >> 8));
}

inline std::string fault_dat_binary() {
  std::string s;
  for (int k = 0; k < FAULT_SAMPLES; ++k) {
    put_u32(s, uint32_t(k + 1));
    put_u32(s, uint32_t(k * 500));
    for (int16_t v : fault_raw(k)) put_s16(s, v);
  }
  return s;
}

// The record's value of channel c at time t (ms), interpolated linearly between samples
// as a playback of the record must give it.
inline double fault_value_at(int c, double t_ms) {
  const double pos = t_ms * FAULT_RATE / 1000.0;
  int k = int(std::floor(pos));
  if (k < 0) k = 0;
  if (k > FAULT_SAMPLES - 2) k = FAULT_SAMPLES - 2;
  const double f = pos - k;
  const double a = fault_value(c, fault_raw(k)[size_t(c)]);
  const double b = fault_value(c, fault_raw(k + 1)[size_t(c)]);
  return a + (b - a) * f;
}

// The virtual PC of the in-process tests, in a working directory of its own (the test
// processes run side by side): scripted, the simulated test set, no GPS receiver.
inline void start_pc() {
  static const bool started = [] {
    char pattern[] = "/tmp/rpl-test-XXXXXX";
    if (char* dir = mkdtemp(pattern)) {
      static std::string path = dir;
      std::filesystem::current_path(path);
      std::atexit([] {
        std::error_code ec;
        std::filesystem::current_path("/tmp", ec);
        std::filesystem::remove_all(path, ec);
      });
    }
    static char arg0[] = "rpl_test", arg1[] = "--mode=scripted", arg2[] = "--lpt=sim",
                arg3[] = "--com1=none", arg4[] = "--bench-log=/dev/null";
    static char* argv[] = {arg0, arg1, arg2, arg3, arg4, nullptr};
    int argc = 5;
    pc::init(argc, argv);
    return true;
  }();
  (void)started;
}

inline void write_file(const std::string& name, const std::string& content) {
  FILE* fp = std::fopen(name.c_str(), "wb");
  if (!fp) return;
  std::fwrite(content.data(), 1, content.size(), fp);
  std::fclose(fp);
}

}   // namespace rpl_test
