// A program for the bench's own tests: appends each key it reads to probe-<pid of its
// parent program or "top">.txt; 'c' starts itself as a child, 'q' ends.
#include <cstdio>
#include <string>

#include "pc/pc.h"

int main(int argc, char** argv) {
  pc::init(argc, argv);
  std::string name = argc > 1 ? std::string("probe-") + argv[1] + ".txt" : "probe-top.txt";
  for (;;) {
    uint16_t k = pc::read_key();
    char c = char(k & 0xFF);
    if (FILE* f = std::fopen(name.c_str(), "a")) {
      std::fputc(c, f);
      std::fclose(f);
    }
    if (c == 'c') {
      const char* args[] = {"child", nullptr};
      pc::spawn_wait("bench_child_probe", args);
    }
    if (c == 'q') pc::dos_exit(0);
  }
}
