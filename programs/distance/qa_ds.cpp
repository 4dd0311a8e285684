// qa-ds, the distance protection setting verification program.
#include "ds.h"
#include "pc/pc.h"

int main(int argc, char** argv) {
  pc::init(argc, argv);
  return dist_main(argc, argv);
}
