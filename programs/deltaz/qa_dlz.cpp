// qa-dlz, the power-frequency variation impedance relay verification program.
#include "dlz.h"
#include "pc/pc.h"

int main(int argc, char** argv) {
  pc::init(argc, argv);
  return deltaz_main(argc, argv);
}
