// qa-seq, the state sequence test program.
#include "pc/pc.h"
#include "seq.h"

int main(int argc, char** argv) {
  pc::init(argc, argv);
  return seq_main(argc, argv);
}
