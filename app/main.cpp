#include "ui/start.h"

int main(int argc, char** argv) {
  (void)argc;  // the program takes no arguments
  return tessivar::run_program(argv[0]);
}
