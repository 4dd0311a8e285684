// The test program's start: a fresh working directory of its own with the stroked fonts
// from the bench directory, then the virtual PC in scripted mode.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "test_support.h"

namespace {

namespace fs = std::filesystem;

std::string working_dir;

// A program end through the layer's exit path (a death test's child) runs this too.
void remove_working_dir() {
  if (working_dir.empty()) return;
  std::error_code ec;
  fs::remove_all(working_dir, ec);
  working_dir.clear();
}

class ToolkitEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    std::string templ = (fs::temp_directory_path() / "toolkit_test.XXXXXX").string();
    std::vector<char> name(templ.begin(), templ.end());
    name.push_back(0);
    ASSERT_NE(mkdtemp(name.data()), nullptr);
    working_dir = name.data();
    std::atexit(remove_working_dir);
    if (const char* bench = std::getenv("VORNA_BENCH_DIR")) {
      for (const char* font : {"trip.vft", "small.vft"}) {
        std::error_code ec;
        fs::copy_file(fs::path(bench) / font, fs::path(working_dir) / font, ec);
      }
    }
    ASSERT_EQ(chdir(working_dir.c_str()), 0);
    static char a0[] = "toolkit_test", a1[] = "--mode=scripted", a2[] = "--lpt=none";
    static char* argv[] = {a0, a1, a2, nullptr};
    int argc = 3;
    pc::init(argc, argv);
  }
  void TearDown() override {
    if (font_file) {
      std::fclose(font_file);
      font_file = nullptr;
    }
    remove_working_dir();
  }
};

const auto* const environment = ::testing::AddGlobalTestEnvironment(new ToolkitEnvironment);

}   // namespace
