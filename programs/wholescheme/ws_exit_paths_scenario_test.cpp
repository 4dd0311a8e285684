// Every way out of a running whole-scheme test leaves the test set safe: the last things it
// received are a whole zero frame and a latch with the outputs open. What the test set
// received is read from the frame log, which outlives the program (and which the layer's
// supervisor writes to when the program died by a signal it could not catch).
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cmath>
#include <fstream>
#include <sstream>

#include "ws_scenario_support.h"

using namespace ws_test;

namespace {

// The pid of the program itself: the child of the supervisor the runner started.
int child_of(int pid) {
  std::ifstream f("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/children");
  int child = 0;
  f >> child;
  return child;
}

bool log_says(const std::filesystem::path& dir, const std::string& text) {
  std::ifstream f(dir / "bench.log");
  std::stringstream s;
  s << f.rdbuf();
  return s.str().find(text) != std::string::npos;
}

// A test started, its fault playing, then the marker, then time for the exit path to act.
std::string running_test(const std::string& then) {
  return "wait 1s\n"
         "key F9\n"
         "wait 4s\n"
         "key Enter\n"   // 故障前状态: start
         "wait 2s\n"
         "key Enter\n"   // 模拟故障: yes
         "wait 1s\n"
         "log exit path now\n" +
         then;
}

struct ExitPath {
  const char* name;
  int signal;           // sent when the marker is in the bench log; 0: none
  bool to_program;      // to the program itself (bypassing the supervisor)
  const char* script;   // after the marker
  int exit_code;
};

}   // namespace

TEST(ExitPaths, EveryWayOutLeavesAZeroFrameAndOpenOutputs) {
  const ExitPath paths[] = {
      {"SIGINT", SIGINT, false, "wait 60s\nend 0\n", 128 + SIGINT},
      {"SIGTERM", SIGTERM, false, "wait 60s\nend 0\n", 128 + SIGTERM},
      {"SIGHUP", SIGHUP, false, "wait 60s\nend 0\n", 128 + SIGHUP},
      // Beyond the program's own exit path: the supervisor sends the frame.
      {"SIGKILL of the program", SIGKILL, true, "wait 60s\nend 0\n", 128 + SIGKILL},
      // The window closed: the program's own stop question, yes, and the test ends; the
      // program goes on.
      {"window closed", 0, false,
       "close\nwait 1s\nsnapshot close.png\nkey Enter\nwait 3s\nsnapshot closed.png\nend 0\n", 0},
  };
  for (const ExitPath& p : paths) {
    SCOPED_TRACE(p.name);
    bench::ScenarioOptions o;
    o.wall_timeout_s = 60;
    const int sig = p.signal;
    const bool to_program = p.to_program;
    if (sig != 0) {
      o.watch = [sig, to_program](int pid, const std::filesystem::path& dir) {
        if (!log_says(dir, "log exit path now")) return false;
        // Without a supervisor the process started is the program.
        int target = to_program && child_of(pid) > 0 ? child_of(pid) : pid;
        kill(target, sig);
        return true;
      };
    }
    auto r = bench::run_scenario("qa-ws", running_test(p.script), "", {"--frame-log=frames.log"},
                                 {{"qa-ws.crc", crc()}}, o);
    EXPECT_EQ(r.exit_code, p.exit_code) << r.err;
    const auto log = r.frame_log();
    // Before the exit path the test set was driven.
    bool driven = false;
    for (const auto& l : log)
      if (l.kind == bench::FrameLogLine::Kind::frame)
        for (double v : l.values) driven = driven || std::fabs(v) > 1.0;
    EXPECT_TRUE(driven);
    // The last frame is whole and zero, and no later latch closes an output.
    int last_frame = -1;
    for (int i = 0; i < int(log.size()); ++i)
      if (log[size_t(i)].kind == bench::FrameLogLine::Kind::frame) last_frame = i;
    ASSERT_GE(last_frame, 0);
    for (int ch = 0; ch < 8; ++ch)
      EXPECT_EQ(log[size_t(last_frame)].words[size_t(ch)], 0x8000) << "channel " << ch;
    int last_latch = -1;
    for (const auto& l : log)
      if (l.kind != bench::FrameLogLine::Kind::header) last_latch = l.latch;
    EXPECT_EQ(last_latch & 0xF0, 0) << "the outputs are left closed";
    if (sig == 0) {
      EXPECT_TRUE(box_shows(r.snapshot("close.png"), "结束试验", "确认是否结束试验？"));
      EXPECT_TRUE(r.log_contains("layer", "window close"));
    }
    if (sig == SIGKILL) {
      EXPECT_TRUE(r.log_contains("layer", "died by signal 9: test set safe"));
    }
  }
}

// Closed at the menu, the window does not end the program: it asks its own leave question,
// and a "no" keeps it running.
TEST(ExitPaths, WindowClosedAtTheMenuAsksTheLeaveQuestion) {
  auto r = bench::run_scenario(
      "qa-ws",
      "wait 1s\nclose\nwait 500ms\nsnapshot leave.png\nkey n\nwait 500ms\nlog still here\nend 0\n",
      "", {}, {{"qa-ws.crc", crc()}});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_TRUE(box_shows(r.snapshot("leave.png"), "退出程序", "确认是否退出程序？"));
  EXPECT_TRUE(r.log_contains("script", "log still here"));
}
