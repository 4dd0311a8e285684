// A golden picture of a composed screen: the yes/no box over a panel, with the real font
// file and stroked fonts of the working directory (the status line is left out). Set VORNA_UPDATE_GOLDEN=1 to write the
// picture anew after an intended change.
#include <png.h>

#include <cstdlib>
#include <filesystem>

#include "test_support.h"

namespace {

using namespace tktest;
namespace fs = std::filesystem;

bool read_png_rgb(const std::string& path, std::vector<uint8_t>& rgb, int& w, int& h) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
  image.format = PNG_FORMAT_RGB;
  rgb.resize(PNG_IMAGE_SIZE(image));
  w = int(image.width);
  h = int(image.height);
  return png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr) != 0;
}

class Golden : public ToolkitTest {
 public:
  void SetUp() override {
    ToolkitTest::SetUp();
    const char* bench = std::getenv("VORNA_BENCH_DIR");
    const fs::path font = bench ? fs::path(bench) / "cclib.dat" : fs::path();
    if (!bench || !fs::exists(font) || !fs::exists("trip.vft") || !fs::exists("small.vft"))
      GTEST_FAIL() << "the working directory's fonts are not built";
    std::fclose(font_file);
    font_file = nullptr;
    fs::copy_file(font, "cclib.dat", fs::copy_options::overwrite_existing);
    open_font_file();
  }

  void compare_with(const char* name) {
    ASSERT_TRUE(pc::gfx::snapshot_png("shot.png"));
    const fs::path golden = fs::path(TOOLKIT_GOLDEN_DIR) / name;
    if (std::getenv("VORNA_UPDATE_GOLDEN")) {
      fs::create_directories(golden.parent_path());
      fs::copy_file("shot.png", golden, fs::copy_options::overwrite_existing);
    }
    std::vector<uint8_t> want, got;
    int ww = 0, wh = 0, gw = 0, gh = 0;
    ASSERT_TRUE(read_png_rgb(golden.string(), want, ww, wh)) << golden;
    ASSERT_TRUE(read_png_rgb("shot.png", got, gw, gh));
    ASSERT_EQ(ww, gw);
    ASSERT_EQ(wh, gh);
    // The status line's clock (y 460 and below) runs with the time: not compared.
    int differing = 0;
    for (size_t i = 0; i < size_t(ww) * 460 * 3; i += 3)
      if (want[i] != got[i] || want[i + 1] != got[i + 1] || want[i + 2] != got[i + 2]) ++differing;
    EXPECT_EQ(differing, 0) << "pixels differ from " << golden;
  }
};

TEST_F(Golden, YesNoBoxOverAPanel) {
  set_program_palette();
  clear_screen(3);
  draw_titled_panel(40, 40, 600, 380, 9, 11, " 故障参数");
  draw_value_field(300, 300, 420, 319, "  57.735 V", 0);
  draw_button(60, 300, 160, 319, 7, " 故障类型", 1);
  draw_contact(200, 300, 225, 320, 1, "", 1);
  show_hint("提示：按 F9 键开始试验 ...");
  static bool taken;
  taken = false;
  // The picture is taken on the box's first pass, before the Esc is read.
  static Golden* self;
  self = this;
  yes_no_idle_hook = [] {
    if (taken) return;
    taken = true;
    self->compare_with("yes_no_box.png");
    pc::push_key(pc::key_value("Esc"));
  };
  EXPECT_EQ(ask_yes_no("确认", "确认是否开始试验？", 1), 2);
}

}   // namespace
