// The operator script's parser.
#include <gtest/gtest.h>

#include "pc/keyboard.h"
#include "script.h"

namespace {

using bench::ScriptAction;
using bench::ScriptOp;

TEST(ScriptParser, ReadsEveryCommand) {
  const char* text =
      "# a comment\n"
      "\n"
      "key Enter\n"
      "key Down 3   # three times\n"
      "type 1.5 #x\n"
      "move 300 200\n"
      "press\n"
      "release 10 20 right\n"
      "click 300 200\n"
      "click 5 6 right\n"
      "wait 500ms\n"
      "wait 1.5s\n"
      "pace 20ms\n"
      "snapshot shots/main.png\n"
      "contact a closed\n"
      "contact R auto\n"
      "printer offline\n"
      "alloc-fail 3\n"
      "log hello # world\n"
      "end 3\n";
  std::vector<ScriptAction> a;
  std::string err;
  ASSERT_TRUE(bench::parse_script(text, "s.txt", a, err)) << err;
  ASSERT_EQ(a.size(), 18u);
  EXPECT_EQ(a[0].op, ScriptOp::key);
  EXPECT_EQ(a[0].line, 3);
  EXPECT_EQ(a[0].keys, std::vector<uint16_t>{pc::key_value("Enter")});
  // The repeat count is unrolled into the key list, and the trailing comment is dropped.
  EXPECT_EQ(a[1].keys.size(), 3u);
  EXPECT_EQ(a[2].op, ScriptOp::type);
  EXPECT_EQ(a[2].text, "1.5 #x");   // type takes the line as it stands
  EXPECT_EQ(a[2].keys.size(), 6u);
  EXPECT_EQ(a[3].op, ScriptOp::move);
  EXPECT_EQ(a[3].x, 300);
  EXPECT_EQ(a[4].op, ScriptOp::press);
  // Without coordinates has_xy stays false and the button defaults to 1; "right" gives 2.
  EXPECT_FALSE(a[4].has_xy);
  EXPECT_EQ(a[4].buttons, 1);
  EXPECT_EQ(a[5].buttons, 2);
  EXPECT_TRUE(a[5].has_xy);
  EXPECT_EQ(a[7].buttons, 2);
  EXPECT_EQ(a[8].ns, 500'000'000u);
  EXPECT_EQ(a[9].ns, 1'500'000'000u);
  EXPECT_EQ(a[10].op, ScriptOp::pace);
  EXPECT_EQ(a[11].text, "shots/main.png");
  // Contacts are numbered in the order A B C R a b c r, so "a" is 4; case tells the two groups
  // apart.
  EXPECT_EQ(a[12].x, 4);
  EXPECT_EQ(a[12].state, 1);
  EXPECT_EQ(a[13].state, 2);
  EXPECT_EQ(a[14].state, 0);
  EXPECT_EQ(a[15].count, 3);
  // Like type, log keeps a '#' as part of its text.
  EXPECT_EQ(a[16].text, "hello # world");
  EXPECT_EQ(a[17].op, ScriptOp::end);
  EXPECT_EQ(a[17].count, 3);
}

TEST(ScriptParser, BadLineRefusedWithItsNumber) {
  const char* bad[] = {
      "wait 5",
      "wait -1s",
      "key NoSuchKey",
      "click 10",
      "move 1 2 3",
      "press 1 2 up",
      "contact X open",
      "contact A shut",
      "snapshot ../x.png",
      "snapshot /tmp/x.png",
      "printer maybe",
      "alloc-fail many",
      "end 300",
      "type",
      "frobnicate",
      "key",
  };
  for (const char* line : bad) {
    SCOPED_TRACE(line);
    // The bad line stands third between good ones, so the number must come from counting the
    // comment line too.
    std::string text = std::string("key Enter\n# fine\n") + line + "\nkey Esc\n";
    std::vector<ScriptAction> a;
    std::string err;
    EXPECT_FALSE(bench::parse_script(text, "s.txt", a, err));
    // rfind with position 0 matches only at the start, which makes this a prefix test.
    EXPECT_EQ(err.rfind("s.txt:3: ", 0), 0u) << err;
    // The "key Enter" ahead of the bad line was valid, so an empty list shows that a refused
    // script hands over no actions, not even those before the error.
    EXPECT_TRUE(a.empty());
  }
}

}   // namespace
