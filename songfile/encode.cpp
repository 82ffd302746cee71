#include "songfile/encode.h"

#include <string>

#include "base/error.h"

namespace tessivar::songfile {

namespace detail {

void append_instrument_params(Bytes& out, const Instrument& instrument) {
  out += _u32(instrument.length, "length");
  out += _flag(instrument.length_enabled ? 1 : 0);
  out += _u8(instrument.initial_volume, "initial volume");
  out += _u32(instrument.volume_sweep_direction, "volume sweep direction");
  out += _u8(instrument.volume_sweep_change, "volume sweep change");
  out += _u32(instrument.frequency_sweep_time, "frequency sweep time");
  out += _u32(instrument.frequency_sweep_direction, "frequency sweep direction");
  out += _u32(instrument.frequency_sweep_shift, "frequency sweep shift");
  out += _u8(instrument.duty, "duty");
  out += _u32(instrument.wave_output_level, "wave output level");
  out += _u32(instrument.wave_index, "wave index");
  out += _u32(instrument.noise_counter_step, "noise counter step");
  out += _flag(instrument.subpattern_enabled ? 1 : 0);
  for (const Cell& cell : instrument.subpattern) {
    put_u32(out, cell.note);
    put_u32(out, 0);
    put_u32(out, cell.instrument);  // the jump target
    put_u32(out, static_cast<std::uint32_t>(cell.effect));
    out += static_cast<char>(cell.param);
  }
}

void check_range(std::int64_t v, std::int64_t lo, std::int64_t hi, std::string_view field) {
  if (v >= lo && v <= hi) return;
  std::string message(field);
  message += ' ';
  message += std::to_string(v);
  message += " does not fit its field (";
  message += std::to_string(lo);
  message += " to ";
  message += std::to_string(hi);
  message += ')';
  throw Error(message);
}

}  // namespace detail

namespace {

// Cells as they are; `reserved` is each cell's third field (a sub-pattern's jump target). Laid
// out whole and appended at once: a long song has tens of thousands of them.
void append_cells(Bytes& out, const Pattern& cells) {
  char bytes[ROWS_PER_PATTERN * CELL_SIZE] = {};
  char* at = bytes;
  for (const Cell& cell : cells) {
    // Each field is a little-endian 32-bit number below 256: its first byte, then zeros.
    at[0] = static_cast<char>(cell.note);
    at[4] = static_cast<char>(cell.instrument);
    at[12] = static_cast<char>(static_cast<std::uint8_t>(cell.effect));
    at[16] = static_cast<char>(cell.param);
    at += CELL_SIZE;
  }
  out.append(bytes, sizeof bytes);
}

// Pattern `num`'s cells, each one the tracker reads: the message is built only for a cell that
// is not, as a long song checks tens of thousands of patterns.
void check_cells(const Pattern& cells, std::int64_t num) {
  for (std::size_t row = 0; row < cells.size(); ++row) {
    const Cell& cell = cells[row];
    const bool note_ok = cell.note <= LAST_NOTE || cell.note == EMPTY_NOTE;
    if (note_ok && cell.instrument <= BANK_SIZE && static_cast<unsigned>(cell.effect) <= 0xF) {
      continue;
    }
    const std::string where = "pattern " + std::to_string(num) + " row " + std::to_string(row);
    if (!note_ok) {
      throw Error(where + ": note " + std::to_string(cell.note) +
                  " is not a note the tracker plays (0 to 71)");
    }
    if (cell.instrument > BANK_SIZE) {
      throw Error(where + ": instrument " + std::to_string(cell.instrument) +
                  " is past the bank's 15");
    }
    throw Error(where + ": effect code " + std::to_string(static_cast<unsigned>(cell.effect)) +
                " is not an effect");
  }
}

// Length of the well-formed UTF-8 sequence that starts at s[i], or 0 if none does there.
// Overlong forms, surrogates and code points above U+10FFFF are not well formed.
std::size_t utf8_sequence_length(std::string_view s, std::size_t i) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char lead = byte(i);
  std::size_t length = 0;
  unsigned char second_lo = 0x80;
  unsigned char second_hi = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) second_lo = 0xA0;  // below U+0800: overlong
    if (lead == 0xED) second_hi = 0x9F;  // U+D800..U+DFFF: surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) second_lo = 0x90;  // below U+10000: overlong
    if (lead == 0xF4) second_hi = 0x8F;  // above U+10FFFF
  } else {
    return 0;
  }
  if (s.size() - i < length) return 0;
  if (byte(i + 1) < second_lo || byte(i + 1) > second_hi) return 0;
  for (std::size_t k = 2; k < length; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) return 0;
  }
  return length;
}

}  // namespace

void detail::append_pattern(Bytes& out, std::int64_t num, const Pattern& cells) {
  check_cells(cells, num);
  check_u32(num, "pattern index");
  put_u32(out, static_cast<std::uint32_t>(num));
  append_cells(out, cells);
}

Bytes _u32(std::int64_t v, std::string_view field) {
  detail::check_u32(v, field);
  Bytes out;
  detail::put_u32(out, static_cast<std::uint32_t>(v));
  return out;
}

Bytes _u8(std::int64_t v, std::string_view field) {
  detail::check_u8(v, field);
  return Bytes(1, static_cast<char>(v));
}

Bytes _flag(std::int64_t v, std::string_view field) {
  detail::check_range(v, 0, 1, field);
  return Bytes(1, static_cast<char>(v));
}

Bytes _shortstr(std::string_view s) {
  Bytes out(SHORTSTR_SIZE, '\0');
  std::size_t length = 0;
  std::size_t i = 0;
  while (i < s.size() && length < SHORTSTR_MAX_TEXT) {
    const auto b = static_cast<unsigned char>(s[i]);
    if (b < 0x80) {
      out[1 + length++] = static_cast<char>(b);
      ++i;
      continue;
    }
    // One '?' per code point above 127; a byte that starts no valid sequence is one '?' alone.
    out[1 + length++] = '?';
    const std::size_t n = utf8_sequence_length(s, i);
    i += n != 0 ? n : 1;
  }
  out[0] = static_cast<char>(length);
  return out;
}

Bytes _instrument(std::uint32_t type, const Instrument& instrument) {
  Bytes out;
  out.reserve(INSTRUMENT_SIZE);
  out += _u32(type);
  out += _shortstr(instrument.name);
  detail::append_instrument_params(out, instrument);
  return out;
}

Bytes _pattern(std::int64_t num, const Pattern& cells) {
  Bytes out;
  out.reserve(PATTERN_SIZE);
  detail::append_pattern(out, num, cells);
  return out;
}

Bytes _order(const std::array<std::vector<std::int64_t>, 4>& chan_lists) {
  std::size_t size = 0;
  for (const auto& list : chan_lists) size += 8 + 4 * list.size();
  Bytes out;
  out.reserve(size);
  for (const auto& list : chan_lists) {
    out += _u32(static_cast<std::int64_t>(list.size()) + 1, "order list length");
    for (const std::int64_t entry : list) out += _u32(entry, "order entry");
    out += _u32(0);
  }
  return out;
}

}  // namespace tessivar::songfile
