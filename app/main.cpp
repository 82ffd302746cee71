/*
 * Passes the command line unchanged to run_program and returns its result as the process exit
 * status.
 */
#include "ui/start.h"

int main(int argc, char** argv) {
  return tessivar::run_program(argc, argv);
}
