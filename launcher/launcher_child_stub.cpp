// A stand-in for a program started from the menu, used by the launcher's tests: it
// appends its own name and arguments to "started.txt" in the working directory and ends.
#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
  const char* name = std::strrchr(argv[0], '/');
  name = name != nullptr ? name + 1 : argv[0];
  FILE* f = std::fopen("started.txt", "a");
  if (f == nullptr) return 3;
  std::fprintf(f, "%s", name);
  for (int i = 1; i < argc; ++i) std::fprintf(f, " %s", argv[i]);
  std::fprintf(f, "\n");
  std::fclose(f);
  return 0;
}
