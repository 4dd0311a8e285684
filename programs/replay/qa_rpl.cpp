// qa-rpl, the fault replay of COMTRADE records.
#include "pc/pc.h"
#include "replay.h"

int main(int argc, char** argv) {
  pc::init(argc, argv);
  return replay_main(argc, argv);
}
