#pragma once

// The song's size as the tracker exports it for a game: the song data the driver reads from ROM
// (its descriptor, the order count and order lists, every distinct pattern at 3 bytes a row, the
// instruments, sub-patterns, routines and waves the patterns use). The export and the game
// engines built on it place that data in one 16 KiB ROM bank, and store the order count as one
// byte holding twice the count, so the driver wraps after ((2 * orders) mod 256) / 2 orders.
//
// GB Studio does not use the tracker's export: it reads the .uge song and writes its data itself,
// in one bank too, with the same descriptor, order count and patterns but with all 15
// instruments of each kind, every enabled sub-pattern and all 16 waves, and without routines
// (the engine's own).

#include <cstddef>
#include <string>
#include <vector>

#include "songfile/module.h"

namespace tessivar::songfile {

inline constexpr std::size_t ROM_BANK_BYTES = 16384;
inline constexpr std::size_t MAX_PLAYED_ORDERS = 127;
inline constexpr std::size_t EXPORTED_PATTERN_BYTES = 3 * ROWS_PER_PATTERN;  // 192

// Whose layout of the song's data: the tracker's export, or GB Studio's.
enum class ExportLayout { tracker, gbstudio };

struct ExportSize {
  ExportLayout layout = ExportLayout::tracker;
  std::size_t bytes = 0;          // the song data in ROM
  std::size_t patterns = 0;       // distinct patterns the order lists name
  std::size_t orders = 0;         // entries of each order list
  std::size_t orders_played = 0;  // orders the driver plays before it wraps to the first

  bool fits_one_bank() const { return bytes <= ROM_BANK_BYTES; }
  bool orders_fit() const { return orders <= MAX_PLAYED_ORDERS; }
};

// The orders the driver plays of `orders`: it compares its order offset with the stored byte
// 2 * orders, which wraps at 256.
std::size_t orders_played(std::size_t orders);

// As `layout` lays the song out. Throws Error when the order lists are uneven or name a pattern
// the song does not have.
ExportSize export_size(const Module& module, ExportLayout layout = ExportLayout::tracker);

// One line for a report: "size: 9263 bytes as exported, fits one 16 KiB bank; 24 orders" (GB
// Studio's: "... bytes as GB Studio stores it, ...").
std::string size_text(const ExportSize& size);

// The warnings for a song that does not fit a game's bank or order count, e.g. "the song takes
// 19712 bytes as the tracker exports it, more than one 16 KiB bank (16384)" and "434 orders: the
// driver plays only 50 of them (at most 127 fit the export's order count)". Empty when it fits.
std::vector<std::string> export_warnings(const ExportSize& size);

}  // namespace tessivar::songfile
