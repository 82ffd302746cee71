// Writes the benchmark's generated MIDI files, for whole-process timing and memory:
//   make_bench_midi 1000000 big.mid && hyperfine 'tessivar-convert -q big.mid -o big.uge'
//   make_bench_midi NOTES FILE TRACKS: in TRACKS tracks (default 4). A song holds 65536 rows,
//   one chord per track a row: past 1 million notes take 8 tracks.
//   make_bench_midi bends 100 bends.mid && /usr/bin/time -v tessivar-convert bends.mid
//   writes about that many megabytes of pitch bends, pedals or controllers;
//   make_bench_midi meters 100 meters.mid, of time signatures; make_bench_midi crowd 100 FILE, of
//   rows of 2,000 notes at once.
#include <cstdlib>
#include <iostream>
#include <string>

#include "generate.h"

int main(int argc, char** argv) {
  if (argc == 4) {
    const std::string kind = argv[1];
    const std::size_t bytes = std::strtoull(argv[2], nullptr, 10) << 20;
    if (kind == "crowd") return bench::write_file(argv[3], bench::generate_crowd(bytes)) ? 0 : 1;
    if (kind == "bends" || kind == "pedals" || kind == "controllers" || kind == "meters") {
      const bench::Flood flood = kind == "bends"         ? bench::Flood::bends
                                 : kind == "pedals"      ? bench::Flood::pedals
                                 : kind == "controllers" ? bench::Flood::controllers
                                                         : bench::Flood::meters;
      return bench::write_file(argv[3], bench::generate_flood(flood, bytes)) ? 0 : 1;
    }
  }
  if (argc != 3 && argc != 4) {
    std::cerr << "usage: make_bench_midi NOTES FILE [TRACKS]\n"
                 "       make_bench_midi bends|pedals|controllers|meters|crowd MEGABYTES FILE\n";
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
