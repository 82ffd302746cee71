// Writes the benchmark's generated MIDI file of N notes (in TRACKS tracks, default 4), for
// whole-process timing:
//   make_bench_midi 1000000 big.mid && hyperfine 'tessivar-convert -q big.mid -o big.uge'
// A song holds 65536 rows, one chord per track a row: past 1 million notes take 8 tracks.
#include <cstdlib>
#include <iostream>

#include "generate.h"

int main(int argc, char** argv) {
  if (argc != 3 && argc != 4) {
    std::cerr << "usage: make_bench_midi NOTES FILE [TRACKS]\n";
    return 2;
  }
  const int tracks = argc == 4 ? std::atoi(argv[3]) : 4;
  if (tracks < 1 || tracks > 64) {
    std::cerr << "make_bench_midi: TRACKS is from 1 to 64\n";
    return 2;
  }
  const std::string bytes = bench::generate_midi(std::strtoull(argv[1], nullptr, 10), tracks);
  return bench::write_file(argv[2], bytes) ? 0 : 1;
}
