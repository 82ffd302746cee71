#include "arranged/program_sounds.h"

#include <array>

namespace tessivar {

namespace {

// One row per family of eight programs, in General MIDI's order. Decays are paces for a note
// at full volume: 3 fades in about 0.7 s, 5 in about 1.2 s.
constexpr std::array<ProgramSound, 16> FAMILIES = {{
    {"50%", 4, "Triangle"},      // piano
    {"50%", 3, "Triangle"},      // chromatic percussion
    {"50%", 0, "Organ"},         // organ
    {"25%", 4, "Sawtooth Up"},   // guitar
    {"50%", 5, "Triangle"},      // bass: round, fading slowly
    {"25%", 0, "Sawtooth Up"},   // strings
    {"25%", 0, "Sawtooth Up"},   // ensemble
    {"25%", 0, "Sawtooth Up"},   // brass
    {"12.5%", 0, "Square 50%"},  // reed
    {"50%", 0, "Sine"},          // pipe: flutes are the roundest
    {"25%", 0, "Square 50%"},    // synth lead
    {"50%", 0, "Triangle"},      // synth pad
    {"25%", 0, "Triangle"},      // synth effects
    {"25%", 3, "Sawtooth Up"},   // ethnic: mostly plucked
    {"50%", 2, "Triangle"},      // percussive
    {"12.5%", 0, "Square 50%"},  // sound effects
}};

}  // namespace

ProgramSound program_sound(int program) {
  const int p = program >= 0 && program < 128 ? program : 0;
  ProgramSound sound = FAMILIES[static_cast<std::size_t>(p / 8)];
  switch (p) {
    case 29:  // overdriven and distortion guitars sustain
    case 30:
      sound.decay = 0;
      break;
    case 45:  // pizzicato strings, the harp and timpani are plucked or struck
      sound.decay = 2;
      break;
    case 46:
      sound.decay = 4;
      break;
    case 47:
      sound.decay = 3;
      break;
    case 80:  // the square lead is the Game Boy's own sound
      sound.duty = "50%";
      break;
    case 109:  // bagpipe, fiddle and shanai hold
    case 110:
    case 111:
      sound.decay = 0;
      break;
    default:
      break;
  }
  return sound;
}

}  // namespace tessivar
