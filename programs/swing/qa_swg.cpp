// qa-swg, the power swing test program.
#include "pc/pc.h"
#include "swing.h"

int main(int argc, char** argv) {
  pc::init(argc, argv);
  return swing_main(argc, argv);
}
