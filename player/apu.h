#pragma once

// A model of the Game Boy's sound hardware as the driver sees it: the registers NR10..NR52 and
// the wave RAM, two pulse channels with sweep (Pulse 1 only), duty, length and envelope, the
// wave channel with its output level, and the noise channel's 15- and 7-bit shift register. The
// 512 Hz frame sequencer is clocked from outside, so a caller decides when time passes.

#include <array>
#include <cstddef>
#include <cstdint>

namespace tessivar::player {

namespace reg {
inline constexpr std::uint16_t NR10 = 0xFF10, NR11 = 0xFF11, NR12 = 0xFF12, NR13 = 0xFF13,
                               NR14 = 0xFF14;
inline constexpr std::uint16_t NR21 = 0xFF16, NR22 = 0xFF17, NR23 = 0xFF18, NR24 = 0xFF19;
inline constexpr std::uint16_t NR30 = 0xFF1A, NR31 = 0xFF1B, NR32 = 0xFF1C, NR33 = 0xFF1D,
                               NR34 = 0xFF1E;
inline constexpr std::uint16_t NR41 = 0xFF20, NR42 = 0xFF21, NR43 = 0xFF22, NR44 = 0xFF23;
inline constexpr std::uint16_t NR50 = 0xFF24, NR51 = 0xFF25, NR52 = 0xFF26;
inline constexpr std::uint16_t WAVE_RAM = 0xFF30;
}  // namespace reg

inline constexpr double FRAME_SEQUENCER_HZ = 512.0;

class Apu {
 public:
  Apu();

  void write(std::uint16_t address, std::uint8_t value);
  // The register as the hardware reads it back, what the driver's read-modify-writes see: the
  // value last written, with the bits it does not hold read as 1.
  std::uint8_t read(std::uint16_t address) const;

  // One step of the frame sequencer: length at 256 Hz, sweep at 128 Hz, envelope at 64 Hz.
  void clock_frame_sequencer();

  // The mix of the next `seconds`, averaged over that time: 0..1 before the output filter.
  // `channel_mask` bit c lets channel c through.
  double mix(double seconds, unsigned channel_mask = 0xF);

  // Channel c (0 Pulse 1, 1 Pulse 2, 2 Wave, 3 Noise) is running with its DAC on at a level
  // above zero, or with an envelope rising from zero.
  bool audible(std::size_t c) const;
  // The channel's level now: the envelope's 0..15, or for the wave channel 15 shifted by its
  // output level.
  int level(std::size_t c) const;
  // Counts the triggers that started the channel, so a repeated note shows as a new one.
  std::uint32_t starts(std::size_t c) const { return starts_[c]; }

 private:
  struct Envelope {
    int volume = 0;
    int timer = 0;
    int pace = 0;  // as the last trigger found them
    bool up = false;
  };
  struct Channel {
    bool enabled = false;
    bool dac = false;
    int length = 0;
    bool length_enable = false;
    Envelope envelope;
    std::uint16_t period = 0;
    // Position in steps (8 per pulse cycle, 32 per wave cycle, one per noise clock).
    std::uint32_t step = 0;
    double fraction = 0.0;
  };

  std::uint8_t& r(std::uint16_t address) { return regs_[address - reg::NR10]; }
  std::uint8_t r(std::uint16_t address) const { return regs_[address - reg::NR10]; }
  void trigger(std::size_t c);
  void clock_length();
  void clock_envelope();
  void clock_sweep();
  int sweep_next() const;
  double channel_mix(std::size_t c, double seconds);
  int digital(std::size_t c) const;

  std::array<std::uint8_t, 0x30> regs_{};
  std::array<Channel, 4> ch_{};
  std::array<std::uint32_t, 4> starts_{};
  int frame_step_ = 0;
  // Pulse 1's frequency sweep.
  int sweep_timer_ = 0;
  int sweep_shadow_ = 0;
  bool sweep_enabled_ = false;
  std::uint16_t lfsr_ = 0x7FFF;
};

}  // namespace tessivar::player
