// The operator script carries on in a child program and back in the parent after it.
#include <gtest/gtest.h>
#include <stdlib.h>

#include "scenario.h"

namespace fs = std::filesystem;

TEST(ScriptHandOff, ChildTakesTheNextActionsParentTheRest) {
  char t[] = "/tmp/vorna-handoff-test-XXXXXX";
  ASSERT_NE(mkdtemp(t), nullptr);
  fs::path dir = t;
  // The probe starts its child by this same name, so the link puts one binary behind both the
  // parent's start and the child's.
  fs::create_symlink(BENCH_CHILD_PROBE, dir / "bench_child_probe");
  // Copied into a string because setenv may invalidate the pointer getenv gave.
  std::string saved = getenv("VORNA_BENCH_DIR") ? getenv("VORNA_BENCH_DIR") : "";
  setenv("VORNA_BENCH_DIR", dir.c_str(), 1);
  {
    auto r =
        bench::run_scenario("bench_child_probe", "type ab\ntype c\nwait 200ms\ntype xyq\ntype dq\n",
                            "", {"--lpt=none", "--com1=none"});
    EXPECT_EQ(r.exit_code, 0) << r.err << r.log_text;
    EXPECT_EQ(r.read_file("probe-top.txt"), "abcdq");
    // Actions count from 0: the parent writes 'c' before it spawns, the child then takes the wait
    // (2) and "xyq" (3), and its 'q' returns control for "dq" (4).
    EXPECT_EQ(r.read_file("probe-child.txt"), "xyq");
    EXPECT_TRUE(r.log_contains("script", "handed to the child program at action 2"));
    EXPECT_TRUE(r.log_contains("script", "taken up again at action 4"));
  }
  if (saved.empty())
    unsetenv("VORNA_BENCH_DIR");
  else
    setenv("VORNA_BENCH_DIR", saved.c_str(), 1);
  fs::remove_all(dir);
}
