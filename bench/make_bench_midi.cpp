// Writes the benchmark's generated MIDI file of N notes, for whole-process timing:
//   make_bench_midi 1000000 big.mid && hyperfine 'tessivar-convert -q big.mid -o big.uge'
#include <cstdlib>
#include <iostream>

#include "generate.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: make_bench_midi NOTES FILE\n";
    return 2;
  }
  const std::string bytes = bench::generate_midi(std::strtoull(argv[1], nullptr, 10));
  return bench::write_file(argv[2], bytes) ? 0 : 1;
}
