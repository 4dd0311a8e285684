// qa-rcl, the multi-shot reclosing test program.
#include "pc/pc.h"
#include "rcl.h"

int main(int argc, char** argv) {
  pc::init(argc, argv);
  return rcl_main(argc, argv);
}
