/*
 * Holds the name tables for tempo modes, engines, duties, wave levels and waveforms, and looks
 * names up in them. Each look-up scans its table for an exact match and returns that entry's
 * value, or throws an Error listing every valid name. name_of goes the other way, from a tempo
 * mode or engine to its name.
 */
#include "settings/choices.h"

#include <string>

#include "base/error.h"

namespace tessivar {

const std::array<TempoChoice, 3> TEMPO_MODES{
    {{"exact", TempoMode::exact}, {"steady", TempoMode::steady}, {"timer", TempoMode::timer}}};

const std::array<EngineChoice, 2> ENGINES{
    {{"hugedriver", Engine::hugedriver}, {"gbstudio", Engine::gbstudio}}};

const std::array<DutyChoice, 4> DUTIES{{{"12.5%", 0}, {"25%", 1}, {"50%", 2}, {"75%", 3}}};

const std::array<LevelChoice, 3> LEVELS{{{"100%", 1}, {"50%", 2}, {"25%", 3}}};

// The samples as written to the file. Organ's samples 8 and 24 depend on round-half-even of
// the double computation (12.5 -> 12, 2.5000000000000004 -> 3); they are kept as constants.
const std::array<Waveform, 6> WAVEFORMS{{
    {"Sine", {8, 9, 10, 12, 13, 14, 14, 15, 15, 15, 14, 14, 13, 12, 10, 9,
              8, 6, 5,  3,  2,  1,  1,  0,  0,  0,  1,  1,  2,  3,  5,  6}},
    {"Triangle", {0,  1,  2,  3,  4,  5,  6, 7, 8, 9, 10, 11, 12, 13, 14, 15,
                  15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5,  4,  3,  2,  1,  0}},
    {"Square 50%", {15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15,
                    0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0}},
    {"Sawtooth Up", {0, 0, 1, 1, 2,  2,  3,  3,  4,  4,  5,  5,  6,  6,  7,  7,
                     8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13, 14, 14, 15, 15}},
    {"Sawtooth Dn", {15, 15, 14, 14, 13, 13, 12, 12, 11, 11, 10, 10, 9, 9, 8, 8,
                     7,  7,  6,  6,  5,  5,  4,  4,  3,  3,  2,  2,  1, 1, 0, 0}},
    {"Organ", {8, 9, 11, 13, 14, 14, 14, 13, 12, 11, 10, 9, 9, 8, 8, 8,
               8, 7, 7,  7,  6,  6,  5,  4,  3,  2,  1,  1, 1, 2, 4, 6}},
}};

namespace {

// Builds e.g. Unknown duty "10%"; valid: "12.5%", "25%", "50%", "75%". The entries are listed in
// table order.
template <typename Table>
[[noreturn]] void unknown_name(std::string_view what, std::string_view name, const Table& table) {
  std::string message = "Unknown " + std::string(what) + " \"" + std::string(name) + "\"; valid: ";
  for (std::size_t i = 0; i < table.size(); ++i) {
    if (i > 0) message += ", ";
    message += "\"" + std::string(table[i].name) + "\"";
  }
  message += ".";
  throw Error(message);
}

// Returns a reference to the table entry itself, so the reference wave_shape hands out stays valid
// for as long as the table exists. The end needs no return because unknown_name is [[noreturn]].
template <typename Table>
const auto& find_choice(std::string_view what, std::string_view name, const Table& table) {
  for (const auto& entry : table) {
    if (entry.name == name) return entry;
  }
  unknown_name(what, name, table);
}

}  // namespace

int duty_code(std::string_view name) {
  return find_choice("duty", name, DUTIES).code;
}

int level_code(std::string_view name) {
  return find_choice("wave level", name, LEVELS).code;
}

const WaveShape& wave_shape(std::string_view name) {
  return find_choice("waveform", name, WAVEFORMS).samples;
}

TempoMode tempo_mode(std::string_view name) {
  return find_choice("tempo mode", name, TEMPO_MODES).mode;
}

Engine engine(std::string_view name) {
  return find_choice("engine", name, ENGINES).engine;
}

// A mode missing from the table yields an empty view, not an error.
std::string_view name_of(TempoMode mode) {
  for (const TempoChoice& c : TEMPO_MODES) {
    if (c.mode == mode) return c.name;
  }
  return {};
}

std::string_view name_of(Engine engine) {
  for (const EngineChoice& c : ENGINES) {
    if (c.engine == engine) return c.name;
  }
  return {};
}

}  // namespace tessivar
