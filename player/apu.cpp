/*
 * Emulates the sound chip's registers and four channels. write() stores each byte and updates the
 * channel it belongs to, and a high-register write with bit 7 set starts the channel through
 * trigger(). The caller interleaves two kinds of time: clock_frame_sequencer() counts down
 * lengths, sweep and envelopes, and mix() advances each waveform over a span of seconds and
 * averages it. Duty, wave level and sweep settings are read back from the stored registers every
 * time they are used, so writes after a trigger still take effect, while the envelope is latched
 * at the trigger.
 */
#include "player/apu.h"

#include <algorithm>

#include "player/tables.h"

namespace tessivar::player {

namespace {

// Indexed by NR11/NR21 bits 7–6, each row gives the output bit for the 8 steps of one cycle.
constexpr std::array<std::array<int, 8>, 4> DUTY_WAVES = {{
    {0, 0, 0, 0, 0, 0, 0, 1},  // 12.5%
    {1, 0, 0, 0, 0, 0, 0, 1},  // 25%
    {1, 0, 0, 0, 0, 1, 1, 1},  // 50%
    {0, 1, 1, 1, 1, 1, 1, 0},  // 75%
}};

constexpr std::uint16_t LEN[4] = {reg::NR11, reg::NR21, reg::NR31, reg::NR41};
constexpr std::uint16_t ENV[4] = {reg::NR12, reg::NR22, reg::NR32, reg::NR42};
constexpr std::uint16_t LOW[4] = {reg::NR13, reg::NR23, reg::NR33, 0};
constexpr std::uint16_t HIGH[4] = {reg::NR14, reg::NR24, reg::NR34, reg::NR44};

// Which channel a register belongs to, or -1.
int channel_of(std::uint16_t address) {
  if (address >= reg::NR10 && address <= reg::NR14) return 0;
  if (address >= reg::NR21 && address <= reg::NR24) return 1;
  if (address >= reg::NR30 && address <= reg::NR34) return 2;
  if (address >= reg::NR41 && address <= reg::NR44) return 3;
  return -1;
}

}  // namespace

Apu::Apu() {
  // As the boot ROM leaves it: full master volume, every channel on both sides.
  r(reg::NR50) = 0x77;
  r(reg::NR51) = 0xFF;
  r(reg::NR52) = 0x80;
}

std::uint8_t Apu::read(std::uint16_t address) const {
  // The bits a register does not hold, or that only act when written, read back as 1.
  static constexpr std::array<std::uint8_t, 0x17> UNREAD = {
      0x80, 0x3F, 0x00, 0xFF, 0xBF,  // NR10..NR14
      0xFF, 0x3F, 0x00, 0xFF, 0xBF,  // unused, NR21..NR24
      0x7F, 0xFF, 0x9F, 0xFF, 0xBF,  // NR30..NR34
      0xFF, 0xFF, 0x00, 0x00, 0xBF,  // unused, NR41..NR44
      0x00, 0x00, 0x70};             // NR50..NR52
  const std::size_t i = address - reg::NR10;
  return static_cast<std::uint8_t>(r(address) | (i < UNREAD.size() ? UNREAD[i] : 0));
}

void Apu::write(std::uint16_t address, std::uint8_t value) {
  // The byte is stored before any channel update, so trigger() and read() see the new value.
  if (address < reg::NR10 || address >= reg::NR10 + regs_.size()) return;
  r(address) = value;
  const int c = channel_of(address);
  if (c < 0) return;
  Channel& ch = ch_[static_cast<std::size_t>(c)];
  const auto i = static_cast<std::size_t>(c);
  if (address == LEN[i]) {
    // NR31 0x00 gives 256 steps, and NR11 0x3F gives 64 - 63 = 1.
    ch.length = c == 2 ? 256 - value : 64 - (value & 0x3F);
  } else if (address == ENV[i] || address == reg::NR30) {
    // The wave DAC follows NR30 bit 7. The others stay on while their volume or direction bits are
    // set, so writing 0x08 keeps a silent channel running. A DAC turned off stops the channel at
    // once.
    if (address == reg::NR30) {
      ch.dac = (value & 0x80) != 0;
    } else if (c != 2) {
      ch.dac = (value & 0xF8) != 0;
    }
    if (!ch.dac) ch.enabled = false;
  } else if (address == LOW[i] && c != 3) {
    ch.period = static_cast<std::uint16_t>((ch.period & 0x700) | value);
  } else if (address == HIGH[i]) {
    // Bits 2–0 are the period's top three and bit 6 enables length; the trigger runs last, after
    // both are applied.
    if (c != 3) ch.period = static_cast<std::uint16_t>((ch.period & 0xFF) | ((value & 7) << 8));
    ch.length_enable = (value & 0x40) != 0;
    if (value & 0x80) trigger(i);
  }
}

void Apu::trigger(std::size_t c) {
  Channel& ch = ch_[c];
  // A channel with its DAC off is not started, and a spent length reloads to full.
  ch.enabled = ch.dac;
  if (ch.length == 0) ch.length = c == 2 ? 256 : 64;
  ch.step = 0;
  ch.fraction = 0.0;
  if (c != 2) {
    // The envelope takes its pace and direction here; later writes wait for the next trigger.
    ch.envelope.volume = r(ENV[c]) >> 4;
    ch.envelope.pace = r(ENV[c]) & 7;
    ch.envelope.up = (r(ENV[c]) & 0x08) != 0;
    ch.envelope.timer = ch.envelope.pace;
  }
  if (c == 3) lfsr_ = 0x7FFF;
  if (c == 0) {
    const int pace = (r(reg::NR10) >> 4) & 7;
    const int shift = r(reg::NR10) & 7;
    sweep_shadow_ = ch.period;
    // Shadow 1400 with shift 1 upward gives 1400 + 700 = 2100, so the trigger itself silences
    // Pulse 1.
    sweep_timer_ = pace == 0 ? 8 : pace;
    sweep_enabled_ = pace != 0 || shift != 0;
    if (shift != 0 && sweep_next() > 2047) ch.enabled = false;
  }
  if (ch.enabled) ++starts_[c];
}

void Apu::clock_frame_sequencer() {
  // Of the eight steps, the even ones clock length, 2 and 6 clock the sweep, and 7 clocks the
  // envelope.
  if (frame_step_ % 2 == 0) clock_length();
  if (frame_step_ == 2 || frame_step_ == 6) clock_sweep();
  if (frame_step_ == 7) clock_envelope();
  frame_step_ = (frame_step_ + 1) % 8;
}

void Apu::clock_length() {
  for (Channel& ch : ch_) {
    if (ch.length_enable && ch.length > 0 && --ch.length == 0) ch.enabled = false;
  }
}

void Apu::clock_envelope() {
  for (std::size_t c : {std::size_t{0}, std::size_t{1}, std::size_t{3}}) {
    Envelope& e = ch_[c].envelope;
    // Pace 0 freezes the envelope; otherwise the volume moves one step every pace clocks, held
    // within 0..15.
    if (e.pace == 0 || --e.timer > 0) continue;
    e.timer = e.pace;
    e.volume = e.up ? std::min(15, e.volume + 1) : std::max(0, e.volume - 1);
  }
}

int Apu::sweep_next() const {
  // Shadow 1024 with shift 2 gives a delta of 256, so 768 downward (bit 3 set) or 1280 upward.
  const int delta = sweep_shadow_ >> (r(reg::NR10) & 7);
  return (r(reg::NR10) & 0x08) != 0 ? sweep_shadow_ - delta : sweep_shadow_ + delta;
}

void Apu::clock_sweep() {
  if (--sweep_timer_ > 0) return;
  const int pace = (r(reg::NR10) >> 4) & 7;
  sweep_timer_ = pace == 0 ? 8 : pace;
  if (!sweep_enabled_ || pace == 0) return;
  const int next = sweep_next();
  if (next > 2047) {
    ch_[0].enabled = false;
    return;
  }
  // A written period is checked again, so stepping upward to 2000 with shift 1 ends the channel at
  // once.
  if ((r(reg::NR10) & 7) != 0) {
    sweep_shadow_ = next;
    ch_[0].period = static_cast<std::uint16_t>(next);
    if (sweep_next() > 2047) ch_[0].enabled = false;
  }
}

bool Apu::audible(std::size_t c) const {
  if (!ch_[c].enabled || !ch_[c].dac) return false;
  // An envelope that rises from 0 sounds from its trigger, fading in.
  const bool rising = c != 2 && ch_[c].envelope.up && ch_[c].envelope.pace != 0;
  return level(c) > 0 || rising;
}

int Apu::level(std::size_t c) const {
  if (c == 2) {
    const int code = (r(reg::NR32) >> 5) & 3;
    // Codes 1, 2 and 3 give 15, 7 and 3.
    return code == 0 ? 0 : 15 >> (code - 1);
  }
  return ch_[c].envelope.volume;
}

// The channel's digital output 0..15 at its current step.
int Apu::digital(std::size_t c) const {
  const Channel& ch = ch_[c];
  switch (c) {
    case 0:
    case 1:
      return DUTY_WAVES[r(LEN[c]) >> 6][ch.step % 8] * ch.envelope.volume;
    case 2: {
      const int code = (r(reg::NR32) >> 5) & 3;
      if (code == 0) return 0;
      const std::uint8_t byte = r(static_cast<std::uint16_t>(reg::WAVE_RAM + (ch.step % 32) / 2));
      const int sample = ch.step % 2 == 0 ? byte >> 4 : byte & 0xF;
      return sample >> (code - 1);
    }
    default:
      return (lfsr_ & 1) == 0 ? ch.envelope.volume : 0;
  }
}

// The average output over `seconds`, stepping the channel's position through it.
double Apu::channel_mix(std::size_t c, double seconds) {
  Channel& ch = ch_[c];
  if (!ch.enabled) return 0.0;
  double rate = 0.0;  // steps per second
  if (c == 3) {
    rate = noise_clock_hz(r(reg::NR43));
  } else {
    // Period 1750 gives 1048576 / 298 ≈ 3519 pulse steps a second; at 8 steps per cycle that is
    // about 440 Hz.
    rate = (c == 2 ? 2097152.0 : 1048576.0) / (2048 - ch.period);
  }
  if (rate <= 0.0) return digital(c);
  // fraction carries the position inside a step between calls, so successive spans continue one
  // waveform.
  double remaining = rate * seconds;
  const double total = remaining;
  double sum = 0.0;
  while (remaining > 0.0) {
    const double left = 1.0 - ch.fraction;
    if (remaining < left) {
      sum += digital(c) * remaining;
      ch.fraction += remaining;
      break;
    }
    sum += digital(c) * left;
    remaining -= left;
    ch.fraction = 0.0;
    ++ch.step;
    if (c == 3) {
      // Bits 0 XOR 1 enter at bit 14; with NR43 bit 3 set they also enter at bit 6, giving the
      // 7-bit sequence.
      const auto bit = static_cast<std::uint16_t>((lfsr_ ^ (lfsr_ >> 1)) & 1);
      lfsr_ = static_cast<std::uint16_t>((lfsr_ >> 1) | (bit << 14));
      if (r(reg::NR43) & 0x08) lfsr_ = static_cast<std::uint16_t>((lfsr_ & ~0x40u) | (bit << 6));
    }
  }
  return sum / total;
}

double Apu::mix(double seconds, unsigned channel_mask) {
  const std::uint8_t routing = r(reg::NR51);
  // Master is the louder side of NR50 plus one; with all four channels at 15 and NR50 0x77 the
  // result is 1.
  const int master = std::max(r(reg::NR50) & 7, (r(reg::NR50) >> 4) & 7) + 1;
  double sum = 0.0;
  for (std::size_t c = 0; c < ch_.size(); ++c) {
    const double out = channel_mix(c, seconds);
    const bool routed = (routing >> c & 1) != 0 || (routing >> (c + 4) & 1) != 0;
    if (routed && (channel_mask >> c & 1) != 0) sum += out / 15.0;
  }
  return sum / 4.0 * master / 8.0;
}

}  // namespace tessivar::player
