// qa-zsq, the zero-sequence protection setting verification program.
#include "pc/pc.h"
#include "zseq.h"

int main(int argc, char** argv) {
  pc::init(argc, argv);
  return zseq_main(argc, argv);
}
