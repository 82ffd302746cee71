#include "player/driver.h"

#include <algorithm>
#include <string>

#include "base/error.h"
#include "player/tables.h"
#include "songfile/export_size.h"

namespace tessivar::player {

namespace {

using songfile::Cell;
using songfile::Effect;
using songfile::Instrument;

constexpr std::uint16_t ENVELOPE[4] = {reg::NR12, reg::NR22, reg::NR32, reg::NR42};
constexpr std::uint16_t LOW[3] = {reg::NR13, reg::NR23, reg::NR33};
constexpr std::uint16_t HIGH[4] = {reg::NR14, reg::NR24, reg::NR34, reg::NR44};
// The driver takes notes below this as notes; the rest of the codes are empty cells.
constexpr std::uint8_t NOTE_LIMIT = songfile::LAST_NOTE + 1;
constexpr int ROWS = static_cast<int>(songfile::ROWS_PER_PATTERN);

std::uint8_t bits(std::int64_t value, int width) {
  return static_cast<std::uint8_t>(value & ((1 << width) - 1));
}

// The envelope register of a duty or noise instrument; direction 0 is louder.
std::uint8_t envelope(const Instrument& in) {
  return static_cast<std::uint8_t>(bits(in.initial_volume, 4) << 4 |
                                   (in.volume_sweep_direction == 0 ? 0x08 : 0) |
                                   bits(in.volume_sweep_change, 3));
}

// Bit 7 restarts the channel, bit 6 lets its length counter stop it.
std::uint8_t trigger_mask(const Instrument& in) {
  return static_cast<std::uint8_t>(0x80 | (in.length_enabled ? 0x40 : 0));
}

}  // namespace

Driver::Driver(const songfile::Module& module) : module_(module) {
  songfile::check_orders(module);
  const std::size_t length = module.orders[0].size();
  orders_ = songfile::orders_played(length);
  ticks_per_row_ = static_cast<std::uint8_t>(module.ticks_per_row & 0xFF);
  finished_ = length == 0;
}

const Cell& Driver::cell(std::size_t c) const {
  const auto index = static_cast<std::size_t>(module_.orders[c][order_] - 1);
  return module_.patterns[index][static_cast<std::size_t>(row_)];
}

bool Driver::tick(Apu& apu) {
  if (finished_) return false;
  for (std::size_t c = 0; c < songfile::CHANNEL_COUNT; ++c) {
    if (tick_ == 0) {
      start_row(apu, c);
    } else if (cell(c).param != 0) {
      // Past the first tick an effect with parameter 00 does nothing.
      effect(apu, c, cell(c));
    }
  }
  ++counter_;
  if (++tick_ == ticks_per_row_) {
    tick_ = 0;
    next_row();
  }
  return true;
}

void Driver::start_row(Apu& apu, std::size_t c) {
  const Cell& x = cell(c);
  const bool has_note = x.note < NOTE_LIMIT;
  if (has_note) {
    note_[c] = x.note;
    if (c < 3) {
      if (x.effect != Effect::tone_porta) period_[c] = note_period(x.note);
    } else {
      // Only the low byte: what a tone portamento left in the high byte stays.
      period_[3] = static_cast<std::uint16_t>((period_[3] & 0xFF00) | noise_poly(x.note));
    }
    if (x.instrument == 0) {
      // No instrument: the note only changes the pitch, it does not restart the channel.
      highmask_[c] &= 0x7F;
    } else {
      const auto i = static_cast<std::size_t>((x.instrument - 1) & 0xF) % songfile::BANK_SIZE;
      instrument_[c] = static_cast<int>(i) + 1;
      if (c <= songfile::PULSE_2) {
        const Instrument& in = module_.duty_instruments[i];
        if (c == 0) {
          apu.write(reg::NR10,
                    static_cast<std::uint8_t>(bits(in.frequency_sweep_time, 3) << 4 |
                                              bits(in.frequency_sweep_direction, 1) << 3 |
                                              bits(in.frequency_sweep_shift, 3)));
        }
        apu.write(c == 0 ? reg::NR11 : reg::NR21,
                  static_cast<std::uint8_t>(bits(in.duty, 2) << 6 | bits(in.length, 6)));
        apu.write(ENVELOPE[c], envelope(in));
        highmask_[c] = trigger_mask(in);
      } else if (c == songfile::WAVE) {
        const Instrument& in = module_.wave_instruments[i];
        apu.write(reg::NR31, bits(in.length, 8));
        apu.write(reg::NR32, static_cast<std::uint8_t>(bits(in.wave_output_level, 2) << 5));
        if (in.wave_index != current_wave_) load_wave(apu, static_cast<int>(in.wave_index));
        highmask_[c] = trigger_mask(in);
      } else {
        const Instrument& in = module_.noise_instruments[i];
        apu.write(reg::NR42, envelope(in));
        apu.write(reg::NR41, bits(in.length, 6));
        noise_width_ = in.noise_counter_step != 0 ? 0x08 : 0;
        period_[3] |= noise_width_;
        highmask_[c] = trigger_mask(in);
      }
    }
  }
  const bool go = effect(apu, c, x);
  if (has_note && go) play(apu, c);
}

bool Driver::effect(Apu& apu, std::size_t c, const Cell& x) {
  const std::uint8_t p = x.param;
  if (x.effect == Effect::arpeggio && p == 0) return true;
  const bool first = tick_ == 0;
  switch (x.effect) {
    case Effect::arpeggio: {
      // The step follows the tick counter that runs through the whole song, not the row's.
      const int step = static_cast<std::uint8_t>(counter_ - 1) % 3;
      const int offset = step == 0 ? (p & 0xF) : step == 1 ? (p >> 4) : 0;
      set_period(apu, c, note_period(note_[c] + offset), 0);
      break;
    }
    case Effect::porta_up:
    case Effect::porta_down:
      if (first) break;
      // The period moves by xx each tick, in 16 bits: nothing stops it at the ends.
      set_period(apu, c,
                 static_cast<std::uint16_t>(x.effect == Effect::porta_up ? period_[c] + p
                                                                         : period_[c] - p),
                 0);
      break;
    case Effect::tone_porta: {
      if (first) {
        // The row's note becomes the target; the channel is not played on this tick.
        target_[c] = note_period(note_[c]);
        return false;
      }
      const std::uint16_t now = period_[c];
      std::uint16_t next = now;
      if (target_[c] > now) {
        next = static_cast<std::uint16_t>(now + p);
        if (next >= target_[c]) next = target_[c];
      } else if (target_[c] < now) {
        next = static_cast<std::uint16_t>(now - p);
        if ((next & 0x8000) != 0 || next <= target_[c]) next = target_[c];
      }
      // The first slide tick carries a pending restart, and clears it. The slid period is kept
      // on every channel; on the noise channel its low byte is then the counter a note plays.
      const std::uint8_t mask = highmask_[c];
      highmask_[c] &= 0x7F;
      set_period(apu, c, next, mask);
      period_[c] = next;
      break;
    }
    case Effect::vibrato: {
      if (first) break;
      // Up by y on the ticks where the counter has none of x's bits, back on the others.
      const std::uint16_t base = note_period(note_[c]);
      const bool up = (counter_ & (p >> 4)) == 0;
      set_period(apu, c, static_cast<std::uint16_t>(up ? base + (p & 0xF) : base), 0);
      break;
    }
    case Effect::master_volume:
      if (first) apu.write(reg::NR50, p);
      break;
    case Effect::note_delay:
      // Held on the first tick and played on tick xx, so 00 or xx past the row never plays.
      if (first) return false;
      if (tick_ == p) play(apu, c);
      break;
    case Effect::panning:
      if (first) apu.write(reg::NR51, p);
      break;
    case Effect::duty:
      if (!first) break;
      if (c == 0) apu.write(reg::NR11, p);
      if (c == 1) apu.write(reg::NR21, p);
      if (c == songfile::NOISE) {
        noise_now_ = static_cast<std::uint8_t>((apu.read(reg::NR43) & ~0x08) | p);
        apu.write(reg::NR43, noise_now_);
      }
      if (c == songfile::WAVE) {
        load_wave(apu, p);
        play(apu, c);
      }
      break;
    case Effect::volume_slide: {
      if (!first) break;
      // The envelope register keeps only the new volume (no envelope), and the channel is
      // restarted whatever the note asked, through the read-back of its control register (the
      // wave channel's level reads back with its unused bits set too).
      int volume = apu.read(ENVELOPE[c]) >> 4;
      volume = std::max(0, volume - (p & 0xF));
      volume = std::min(15, volume + (p >> 4));
      apu.write(ENVELOPE[c], static_cast<std::uint8_t>(volume << 4));
      apu.write(HIGH[c], static_cast<std::uint8_t>(apu.read(HIGH[c]) | 0x80));
      play(apu, c);
      break;
    }
    case Effect::position_jump:
      if (!first) break;
      if (row_break_ == 0) row_break_ = 1;
      next_order_ = p;
      break;
    case Effect::set_volume: {
      if (!first) break;
      const auto swapped = static_cast<std::uint8_t>((p & 0xF) << 4 | p >> 4);
      if (c == songfile::WAVE) {
        // Four output levels stand for sixteen volumes.
        const std::uint8_t level = swapped >= 0xA0   ? 0x20
                                   : swapped >= 0x50 ? 0x40
                                   : swapped != 0    ? 0x60
                                                     : 0x00;
        apu.write(reg::NR32, level);
      } else {
        const std::uint8_t env =
            c == songfile::NOISE
                ? swapped
                : static_cast<std::uint8_t>((apu.read(ENVELOPE[c]) & 0x0F) | swapped);
        apu.write(ENVELOPE[c], env);
        play(apu, c);
      }
      break;
    }
    case Effect::pattern_break:
      if (first) row_break_ = p;
      break;
    case Effect::note_cut:
      if (tick_ == p) cut(apu, c);
      break;
    case Effect::set_speed:
      if (first) ticks_per_row_ = p;
      break;
    default:
      break;
  }
  return true;
}

void Driver::play(Apu& apu, std::size_t c) {
  if (c == songfile::NOISE) {
    noise_now_ = static_cast<std::uint8_t>(period_[3] & 0xFF);
    apu.write(reg::NR43, noise_now_);
    apu.write(reg::NR44, highmask_[3]);
    heard_[c] = note_[c];
  } else {
    if (c == songfile::WAVE) {
      // Switching the wave DAC off and on stops the channel until the trigger.
      apu.write(reg::NR30, 0x00);
      apu.write(reg::NR30, 0xFF);
    }
    apu.write(LOW[c], static_cast<std::uint8_t>(period_[c] & 0xFF));
    apu.write(HIGH[c], static_cast<std::uint8_t>(highmask_[c] | period_[c] >> 8));
    heard_[c] = note_of_period(period_[c]);
  }
}

void Driver::set_period(Apu& apu, std::size_t c, std::uint16_t period, std::uint8_t mask) {
  const auto low = static_cast<std::uint8_t>(period & 0xFF);
  const auto high = static_cast<std::uint8_t>(period >> 8);
  if (c == songfile::NOISE) {
    // The noise channel takes the low byte as a note code.
    noise_now_ = static_cast<std::uint8_t>(noise_poly(low) | noise_width_);
    apu.write(reg::NR43, noise_now_);
    apu.write(reg::NR44, mask);
    heard_[c] = low;
  } else {
    period_[c] = period;
    apu.write(LOW[c], low);
    apu.write(HIGH[c], static_cast<std::uint8_t>(high | mask));
    heard_[c] = note_of_period(period);
  }
}

void Driver::load_wave(Apu& apu, int wave) {
  current_wave_ = wave;
  const auto& samples = module_.waves[static_cast<std::size_t>(wave) % songfile::WAVE_TABLE_SIZE];
  apu.write(reg::NR30, 0x00);
  for (std::size_t i = 0; i < 16; ++i) {
    apu.write(static_cast<std::uint16_t>(reg::WAVE_RAM + i),
              static_cast<std::uint8_t>((samples[2 * i] & 0xF) << 4 | (samples[2 * i + 1] & 0xF)));
  }
  apu.write(reg::NR30, 0x80);
}

void Driver::cut(Apu& apu, std::size_t c) {
  // The level goes to zero; the pulse and noise channels are restarted so that it takes.
  apu.write(ENVELOPE[c], 0x00);
  if (c != songfile::WAVE) apu.write(HIGH[c], 0xFF);
}

void Driver::next_row() {
  std::size_t target = order_ + 1;
  int start = 0;
  if (row_break_ != 0) {
    start = row_break_ - 1;
    row_break_ = 0;
    if (next_order_ != 0) {
      // The doubled index is a byte, so a jump past order 128 comes round.
      target = static_cast<std::size_t>((next_order_ - 1) & 0x7F);
      next_order_ = 0;
    }
  } else if (++row_ < ROWS) {
    return;
  }
  // Played once: the song ends where the driver would go back or past the end of its orders.
  if (target <= order_ || target >= orders_ || start >= ROWS) {
    finished_ = true;
    return;
  }
  order_ = target;
  row_ = start;
}

}  // namespace tessivar::player
