#include "songfile/export_size.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_set>

#include "songfile/encode.h"

namespace tessivar::songfile {

namespace {

// The descriptor: ticks per row (1 byte), pointers to the order count, the four order lists, the
// three instrument banks, the routines and the waves (2 bytes each); then the order count byte.
constexpr std::size_t DESCRIPTOR_BYTES = 1 + 2 * 10;
constexpr std::size_t ORDER_COUNT_BYTES = 1;
constexpr std::size_t ORDER_ENTRY_BYTES = 2;  // a pattern's address
// Duty and wave: four register bytes and a sub-pattern address; noise: two bytes, the address,
// two spare bytes.
constexpr std::size_t INSTRUMENT_BYTES = 6;
constexpr std::size_t SUBPATTERN_BYTES = 3 * 32;  // 32 rows, in either layout
// Each of the sixteen routines is its (empty) code and a return.
constexpr std::size_t ROUTINE_BYTES = 1;
constexpr std::size_t EXPORTED_WAVE_BYTES = 16;  // 32 four-bit samples, two a byte

// A pattern's cells as one key, in place: the export finds identical patterns by comparing whole
// records, and a cell's four bytes are all it holds.
static_assert(sizeof(Cell) == 4 && std::has_unique_object_representations_v<Cell>,
              "a cell is its four bytes");
std::string_view pattern_key(const Pattern& pattern) {
  return {reinterpret_cast<const char*>(pattern.data()), sizeof(Pattern)};
}

std::size_t subpatterns(const InstrumentBank& bank, int highest) {
  std::size_t count = 0;
  for (int i = 0; i < highest; ++i) {
    if (bank[static_cast<std::size_t>(i)].subpattern_enabled) ++count;
  }
  return count;
}

std::size_t enabled_subpatterns(const InstrumentBank& bank) {
  return subpatterns(bank, static_cast<int>(bank.size()));
}

// GB Studio compares each channel's pattern with every one written before, whatever the
// channel, and writes all instruments and waves: only the patterns depend on the song's use.
std::size_t gbstudio_bytes(const Module& module, std::size_t orders, std::size_t patterns) {
  const std::size_t instruments = module.duty_instruments.size() + module.wave_instruments.size() +
                                  module.noise_instruments.size();
  const std::size_t subs = enabled_subpatterns(module.duty_instruments) +
                           enabled_subpatterns(module.wave_instruments) +
                           enabled_subpatterns(module.noise_instruments);
  return DESCRIPTOR_BYTES + ORDER_COUNT_BYTES + CHANNEL_COUNT * ORDER_ENTRY_BYTES * orders +
         EXPORTED_PATTERN_BYTES * patterns + INSTRUMENT_BYTES * instruments +
         SUBPATTERN_BYTES * subs + EXPORTED_WAVE_BYTES * module.waves.size();
}

}  // namespace

std::size_t orders_played(std::size_t orders) {
  const std::size_t stored = (2 * orders) % 256;
  return stored == 0 ? std::min<std::size_t>(orders, 128) : stored / 2;
}

ExportSize export_size(const Module& module, ExportLayout layout) {
  check_orders(module);
  ExportSize size;
  size.layout = layout;
  size.orders = module.orders[0].size();
  size.orders_played = orders_played(size.orders);

  // The export walks the channels in turn and each channel's orders, and looks at a pattern the
  // first time it meets its content: the instruments and waves it counts are those of the
  // channel that meets the pattern first.
  int highest_duty = 0;
  int highest_wave = 0;
  int highest_noise = 0;
  int highest_waveform = -1;
  std::unordered_set<std::string_view> seen;
  seen.reserve(module.patterns.size());
  for (std::size_t c = 0; c < CHANNEL_COUNT; ++c) {
    int& highest = c < 2 ? highest_duty : c == 2 ? highest_wave : highest_noise;
    for (const std::int64_t entry : module.orders[c]) {
      const Pattern& pattern = module.patterns[static_cast<std::size_t>(entry - 1)];
      if (!seen.insert(pattern_key(pattern)).second) continue;
      for (const Cell& cell : pattern) {
        if (cell.instrument == 0) continue;
        highest = std::max(highest, static_cast<int>(cell.instrument));
        if (c == 2) {
          const Instrument& wave = module.wave_instruments[cell.instrument - 1];
          highest_waveform = std::max(highest_waveform, static_cast<int>(wave.wave_index));
        }
      }
    }
  }
  size.patterns = seen.size();
  if (layout == ExportLayout::gbstudio) {
    size.bytes = gbstudio_bytes(module, size.orders, size.patterns);
    return size;
  }

  const std::size_t instruments = static_cast<std::size_t>(highest_duty) +
                                  static_cast<std::size_t>(highest_wave) +
                                  static_cast<std::size_t>(highest_noise);
  const std::size_t subs = subpatterns(module.duty_instruments, highest_duty) +
                           subpatterns(module.wave_instruments, highest_wave) +
                           subpatterns(module.noise_instruments, highest_noise);
  size.bytes = DESCRIPTOR_BYTES + ORDER_COUNT_BYTES +
               CHANNEL_COUNT * ORDER_ENTRY_BYTES * size.orders +
               EXPORTED_PATTERN_BYTES * size.patterns + INSTRUMENT_BYTES * instruments +
               SUBPATTERN_BYTES * subs + ROUTINE_BYTES * ROUTINE_COUNT +
               EXPORTED_WAVE_BYTES * static_cast<std::size_t>(highest_waveform + 1);
  return size;
}

std::string size_text(const ExportSize& size) {
  const char* as = size.layout == ExportLayout::gbstudio ? " bytes as GB Studio stores it, "
                                                         : " bytes as exported, ";
  return "size: " + std::to_string(size.bytes) + as + (size.fits_one_bank() ? "fits" : "passes") +
         " one 16 KiB bank; " + std::to_string(size.orders) +
         (size.orders == 1 ? " order" : " orders");
}

std::vector<std::string> export_warnings(const ExportSize& size) {
  std::vector<std::string> warnings;
  if (!size.fits_one_bank()) {
    const char* as = size.layout == ExportLayout::gbstudio ? " bytes as GB Studio stores it"
                                                           : " bytes as the tracker exports it";
    warnings.push_back("the song takes " + std::to_string(size.bytes) + as +
                       ", more than one 16 KiB bank (" + std::to_string(ROM_BANK_BYTES) + ")");
  }
  if (!size.orders_fit()) {
    std::string text = std::to_string(size.orders) + " orders: ";
    text += size.orders_played < size.orders
                ? "the driver plays only " + std::to_string(size.orders_played) + " of them"
                : "the driver plays them only because its order count wraps";
    warnings.push_back(text + " (at most " + std::to_string(MAX_PLAYED_ORDERS) +
                       " fit the export's order count)");
  }
  return warnings;
}

}  // namespace tessivar::songfile
