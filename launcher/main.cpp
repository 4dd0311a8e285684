// qa-menu: the program the operator starts first.
#include "launcher/menu.h"
#include "pc/pc.h"

int main(int argc, char** argv) {
  pc::init(argc, argv);
  menu_main();
  return 0;
}
