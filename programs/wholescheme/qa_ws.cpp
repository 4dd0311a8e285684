// qa-ws, the whole-scheme test program.
#include "pc/pc.h"
#include "ws.h"

int main(int argc, char** argv) {
  pc::init(argc, argv);
  return ws_main(argc, argv);
}
