// DOS services: paths, find-first, text mode, the program's clock, program start.
#include <sys/stat.h>

#include "core_test_support.h"

namespace {

using core_test::CoreTest;
using core_test::read_file;
using core_test::work_dir;
using core_test::write_file;

class Dos : public CoreTest {
 protected:
  // A fresh subdirectory of the working tree for each test, as the working directory.
  void SetUp() override {
    CoreTest::SetUp();
    std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    dir = work_dir() + "/" + name;
    mkdir(dir.c_str(), 0777);
    ASSERT_EQ(chdir(dir.c_str()), 0);
    pc::core::set_root_dir(dir);
  }
  std::string dir;
};

TEST_F(Dos, PathsMapCaseInsensitivelyAndStayInTheTree) {
  mkdir((dir + "/Report").c_str(), 0777);
  write_file(dir + "/Report/QA-WS-1.rpt", "x");
  const std::string host_abs = dir + "/Report/QA-WS-1.rpt";
  struct Case {
    const char* dos;
    std::string host;
  } cases[] = {
      {"REPORT\\qa-ws-1.rpt", "Report/QA-WS-1.rpt"},   // existing names as they are
      {"report\\new.rpt", "Report/new.rpt"},           // a new name keeps its spelling
      {"NEWDIR\\a.txt", "NEWDIR/a.txt"},
      {"C:REPORT\\QA-WS-1.RPT", "Report/QA-WS-1.rpt"},
      {"\\REPORT\\x", dir + "/Report/x"},   // the tree's root
      {".\\REPORT\\..\\a.crc", "a.crc"},
      {"..\\a", ""},   // out of the tree
      {"REPORT\\..\\..\\a", ""},
      {"/etc/passwd", ""},   // a host path outside it
      {host_abs.c_str(), host_abs},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(pc::map_path(c.dos), c.host) << c.dos;
  // After chdir, paths start there, and .. may go back up to the root but no further.
  ASSERT_EQ(pc::dos_chdir("report"), 0);
  EXPECT_EQ(pc::map_path("qa-ws-1.RPT"), "QA-WS-1.rpt");
  EXPECT_EQ(pc::map_path("..\\b"), dir + "/b");
  EXPECT_EQ(pc::map_path("..\\..\\b"), "");
  EXPECT_NE(pc::dos_chdir(".."), -1);
  EXPECT_EQ(pc::dos_chdir(".."), -1);
}

TEST_F(Dos, FindFirstMatchesDosWildcardsWithSizeAndAttributes) {
  mkdir((dir + "/REPORT").c_str(), 0777);
  mkdir((dir + "/REPORT/SUB.DIR").c_str(), 0777);
  write_file(dir + "/REPORT/qa-ws-1.rpt", "12345");
  write_file(dir + "/REPORT/QA-WS-2.RPT", "");
  write_file(dir + "/REPORT/qa-ws-1.dfg", "1");
  write_file(dir + "/REPORT/readme", "1");
  write_file(dir + "/REPORT/.hidden.rpt", "1");
  auto names = [](const char* pattern, uint8_t attrib) {
    std::vector<std::string> out;
    pc::FindData f;
    for (int r = pc::find_first(pattern, attrib, f); r == 0; r = pc::find_next(f))
      out.push_back(f.name + (f.attrib & pc::ATTR_DIRECTORY ? "/" : ""));
    return out;
  };
  using V = std::vector<std::string>;
  EXPECT_EQ(names("REPORT\\*.rpt", 0), (V{"QA-WS-2.RPT", "qa-ws-1.rpt"}));
  EXPECT_EQ(names("report\\qa-ws-?.*", 0), (V{"QA-WS-2.RPT", "qa-ws-1.dfg", "qa-ws-1.rpt"}));
  EXPECT_EQ(names("REPORT\\*", 0), (V{"readme"}));   // no extension
  EXPECT_EQ(names("REPORT\\*.*", pc::ATTR_DIRECTORY),
            (V{"QA-WS-2.RPT", "SUB.DIR/", "qa-ws-1.dfg", "qa-ws-1.rpt", "readme"}));
  EXPECT_EQ(names("REPORT\\*.RPT", pc::ATTR_HIDDEN).size(), 3u);
  EXPECT_TRUE(names("NOSUCH\\*.*", 0).empty());

  pc::FindData f;
  ASSERT_EQ(pc::find_first("REPORT\\QA-WS-1.RPT", 0, f), 0);
  EXPECT_EQ(f.name, "qa-ws-1.rpt");
  EXPECT_EQ(f.size, 5u);
  EXPECT_EQ(f.attrib, pc::ATTR_ARCHIVE);
  EXPECT_NE(pc::find_next(f), 0);
  // Scripted mode: the stamp of a file the program wrote is the program's clock.
  FILE* w = pc::dos_fopen("REPORT\\stamp.txt", "w");
  ASSERT_NE(w, nullptr);
  std::fputs("x\n", w);
  std::fclose(w);
  pc::DosDate d = pc::get_date();
  pc::DosTime t = pc::get_time();
  ASSERT_EQ(pc::find_first("REPORT\\STAMP.TXT", 0, f), 0);
  EXPECT_EQ(f.date, uint16_t((d.year - 1980) << 9 | d.month << 5 | d.day));
  EXPECT_EQ(f.time >> 5, t.hour << 6 | t.minute);
}

TEST_F(Dos, TextModeWritesCrLfAndReadsItBack) {
  FILE* f = pc::dos_fopen("t.txt", "w");   // text unless "b"
  ASSERT_NE(f, nullptr);
  std::fputs("line 1\nline 2\n\xC8\xB7\xC8\xCF\n", f);
  std::fclose(f);
  EXPECT_EQ(read_file(dir + "/t.txt"), "line 1\r\nline 2\r\n\xC8\xB7\xC8\xCF\r\n");

  f = pc::dos_fopen("T.TXT", "a");
  std::fputs("end\n", f);
  std::fclose(f);

  // CR LF reads as LF, a lone CR stays, ^Z ends the file.
  write_file(dir + "/r.txt", std::string("a\r\nb\rc\r\n\r\nd\x1A"
                                         "after"));
  f = pc::dos_fopen("r.txt", "rt");
  ASSERT_NE(f, nullptr);
  char buf[64];
  size_t n = std::fread(buf, 1, sizeof buf, f);
  EXPECT_EQ(std::string(buf, n), "a\nb\rc\n\nd");
  // Back to the start (the viewer does this) and positions in translated bytes.
  std::rewind(f);
  ASSERT_NE(std::fgets(buf, sizeof buf, f), nullptr);
  EXPECT_STREQ(buf, "a\n");
  EXPECT_EQ(std::ftell(f), 2);
  std::fseek(f, 0, SEEK_SET);
  ASSERT_NE(std::fgets(buf, sizeof buf, f), nullptr);
  EXPECT_STREQ(buf, "a\n");
  std::fclose(f);

  // Binary mode translates nothing; a refused path gives nullptr.
  f = pc::dos_fopen("t.txt", "rb");
  n = std::fread(buf, 1, sizeof buf, f);
  std::fclose(f);
  EXPECT_EQ(std::string(buf, n), "line 1\r\nline 2\r\n\xC8\xB7\xC8\xCF\r\nend\r\n");
  EXPECT_EQ(pc::dos_fopen("..\\escape.txt", "w"), nullptr);
}

TEST_F(Dos, CrLfSplitAcrossReadsIsStillOneLineEnd) {
  std::string text;
  for (int i = 0; i < 3000; ++i) text += "ab\r\n";   // buffer boundaries fall everywhere
  write_file(dir + "/big.txt", text);
  FILE* f = pc::dos_fopen("big.txt", "r");
  ASSERT_NE(f, nullptr);
  char line[16];
  int lines = 0;
  while (std::fgets(line, sizeof line, f)) {
    ASSERT_STREQ(line, "ab\n") << "line " << lines;
    ++lines;
  }
  std::fclose(f);
  EXPECT_EQ(lines, 3000);
}

TEST_F(Dos, ClockRunsOnVirtualTimeAndSettingItKeepsRunning) {
  pc::set_time({23, 59, 58, 0});
  pc::set_date({2024, 2, 28, 0});
  pc::delay(3000);
  pc::DosDate d = pc::get_date();
  pc::DosTime t = pc::get_time();
  EXPECT_EQ(d.year, 2024);
  EXPECT_EQ(d.month, 2);
  EXPECT_EQ(d.day, 29);   // leap day
  EXPECT_EQ(d.day_of_week, 4);
  EXPECT_EQ(t.hour, 0);
  EXPECT_EQ(t.minute, 0);
  EXPECT_EQ(t.second, 1);
  pc::set_date({2023, 2, 29, 0});   // refused
  EXPECT_EQ(pc::get_date().year, 2024);
  pc::set_time({12, 34, 56, 0});
  t = pc::get_time();
  EXPECT_EQ(t.hour * 10000 + t.minute * 100 + t.second, 123456);
}

TEST_F(Dos, ProgramStartRunsTheExecutableOrGivesAnError) {
  errno = 0;
  EXPECT_EQ(pc::spawn_wait("nosuch.exe", nullptr), -1);
  EXPECT_EQ(errno, ENOENT);
  EXPECT_NE(pc::command("NOSUCH 1 2"), 0);
  // A program of that base name in the working directory, started without a shell.
  write_file(dir + "/plyr",
             "#!/bin/sh\necho \"$#:$1:$2\" > out.txt\necho \"$VORNA_OPTS\" >> out.txt\nexit 7\n");
  chmod((dir + "/plyr").c_str(), 0755);
  const char* args[] = {"3", "a b", nullptr};
  EXPECT_EQ(pc::spawn_wait("PLYR.EXE", args), 7);
  std::string out = read_file(dir + "/out.txt");
  EXPECT_EQ(out.substr(0, out.find('\n')), "2:3:a b");
  EXPECT_NE(out.find("--mode=scripted"), std::string::npos);
  EXPECT_NE(out.find("--lpt=none"), std::string::npos);
  EXPECT_EQ(pc::command("plyr  x;y  $HOME"), 7);   // blanks split, nothing is a shell
  out = read_file(dir + "/out.txt");
  EXPECT_EQ(out.substr(0, out.find('\n')), "2:x;y:$HOME");
  // Not executable: not a program.
  write_file(dir + "/data", "x");
  EXPECT_EQ(pc::spawn_wait("data", nullptr), -1);
}

TEST_F(Dos, TonesGoToTheBenchLog) {
  pc::sound(500);
  pc::delay(100);
  pc::nosound();
  pc::sound(1000);
  pc::delay(2);
  pc::sound(2000);   // a new tone ends the previous one
  pc::delay(5);
  pc::nosound();
  std::string log = read_file(work_dir() + "/bench.log");
  EXPECT_NE(log.find(" tone 500 100\n"), std::string::npos);
  EXPECT_NE(log.find(" tone 1000 2\n"), std::string::npos);
  EXPECT_NE(log.find(" tone 2000 5\n"), std::string::npos);
}

TEST_F(Dos, OptionsPassToChildrenAndComeBackTheSame) {
  pc::Config c;
  std::string err;
  for (const char* o : {"--printer=|lp -o raw", "--com2=/dev/ttyS1", "--scale=3", "--lpt-base=278h",
                        "--start-time=2025-06-01 10:00:00", "--no-mouse"})
    ASSERT_TRUE(pc::core::parse_option(o, c, err)) << o;
  EXPECT_TRUE(err.empty());
  EXPECT_EQ(c.printer, "|lp -o raw");
  EXPECT_EQ(c.lpt_base, 0x278);
  EXPECT_TRUE(c.no_mouse);
  EXPECT_FALSE(pc::core::parse_option("--colour=red", c, err));   // the program's own
  EXPECT_TRUE(pc::core::parse_option("--scale=0", c, err));
  EXPECT_FALSE(err.empty());
  std::vector<std::string> words;
  ASSERT_TRUE(
      pc::core::split_words("--printer='|lp -o raw' --relay=\"my relay.ini\" --a=it\\'s", words));
  EXPECT_EQ(words,
            (std::vector<std::string>{"--printer=|lp -o raw", "--relay=my relay.ini", "--a=it's"}));
  // What a child gets parses back into the same settings.
  words.clear();
  ASSERT_TRUE(pc::core::split_words(pc::options_for_child(), words));
  pc::Config back;
  for (const auto& w : words) {
    ASSERT_TRUE(pc::core::parse_option(w, back, err)) << w;
    EXPECT_TRUE(err.empty()) << w << ": " << err;
  }
  EXPECT_EQ(back.mode, pc::Mode::scripted);
  EXPECT_EQ(back.lpt, pc::config().lpt);
  EXPECT_EQ(back.printer, pc::config().printer);
  EXPECT_EQ(back.virtual_start_ns, pc::now_ns());
}

}   // namespace
