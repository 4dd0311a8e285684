// qa-sat, the GPS-synchronised end-to-end test program.
#include "pc/pc.h"
#include "sat.h"

int main(int argc, char** argv) {
  pc::init(argc, argv);
  return sat_main(argc, argv);
}
