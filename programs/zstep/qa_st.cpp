// qa-st, the Z/t step characteristic test program.
#include "st.h"
#include "pc/pc.h"

int main(int argc, char** argv) {
  pc::init(argc, argv);
  return step_main(argc, argv);
}
