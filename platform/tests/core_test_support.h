// Shared set-up of the core's unit tests: the layer in scripted mode with nothing on the
// parallel and serial ports, in a fresh temporary working directory of the process.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core.h"
#include "pc/pc.h"

namespace core_test {

inline const std::string& work_dir() {
  static std::string dir = [] {
    char tmpl[] = "/tmp/vorna-core-test-XXXXXX";
    const char* d = mkdtemp(tmpl);
    if (!d) return std::string("/tmp");
    // Removed when the process that made it ends (not a death test's child, whose
    // parent goes on in it).
    static pid_t owner = getpid();
    static std::string made = d;
    std::atexit([] {
      if (getpid() != owner) return;
      std::error_code ec;
      std::filesystem::current_path("/", ec);
      std::filesystem::remove_all(made, ec);
    });
    return made;
  }();
  return dir;
}

inline void start_layer() {
  static bool done = [] {
    if (chdir(work_dir().c_str()) != 0) std::abort();
    std::string log = "--bench-log=" + work_dir() + "/bench.log";
    std::vector<std::string> args = {"core_test",   "--mode=scripted", "--lpt=none",
                                     "--com1=none", "--com2=none",     log};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    int argc = int(args.size());
    unsetenv("VORNA_OPTS");
    pc::init(argc, argv.data());
    return true;
  }();
  (void)done;
  // Whatever ran before in this process: back to the working directory, virtual time,
  // power-on interrupt state.
  if (chdir(work_dir().c_str()) != 0) std::abort();
  pc::core::set_root_dir(work_dir());
  pc::core::set_virtual_mode_for_test(true);
  pc::core::rearm_safe_exit_for_test();
  pc::core::reset_interrupt_state();
  pc::core::pit_reset();
  pc::clear_keys();
}

inline std::string read_file(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

inline void write_file(const std::string& path, const std::string& bytes) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f << bytes;
}

// Leaves the process's working directory and the tree's root as it found them, for the
// other tests of the binary.
class CoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char buf[4096];
    saved_cwd_ = getcwd(buf, sizeof buf) ? buf : "";
    saved_root_ = pc::core::root_dir();
    start_layer();
  }
  void TearDown() override {
    if (!saved_cwd_.empty() && chdir(saved_cwd_.c_str()) != 0) std::abort();
    pc::core::set_root_dir(saved_root_);
    pc::core::rearm_safe_exit_for_test();
    pc::core::reset_interrupt_state();
    pc::core::pit_reset();
  }

 private:
  std::string saved_cwd_, saved_root_;
};

}   // namespace core_test
