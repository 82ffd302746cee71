#pragma once

// The lines a listener follows in the parts: a part that plays one note at a time is one line; a
// part that plays chords gives its top line, its bass line and its chords (the notes between).
// Each line gets a role from what the file says of its part (its track's name, its program), or
// else from how it sounds: the melody, the bass, harmony; the parts on the kit are the drums.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "arranged/parts.h"
#include "arranged/voices.h"
#include "midi/performance.h"

namespace tessivar {

enum class Role : std::uint8_t { melody, bass, harmony, drums };

enum class LineKind : std::uint8_t {
  whole,   // a part that plays one note at a time (the odd double stop included)
  top,     // a chordal part's highest notes
  bottom,  // its lowest
  chords,  // the notes between
};

// "melody", "bass", "harmony", "drums".
std::string_view role_name(Role role);
// "line", "top", "bass", "chords".
std::string_view line_kind_name(LineKind kind);

struct Line {
  std::uint16_t part = 0;  // index into Parts::list
  LineKind kind = LineKind::whole;
  Role role = Role::harmony;
  std::int64_t notes = 0;
  double pitch = 0;     // its mean MIDI note
  double loudness = 0;  // its mean velocity, 0..1
  // What a listener hears of it beside lines of its role: loudness, how many notes, register.
  double salience = 0;
};

struct Lines {
  std::vector<Line> list;         // the order they give way in: the melody first, then the bass
  std::vector<std::uint16_t> of;  // per entry of Parts::pitched: its line in `list`
  std::vector<Role> part_role;    // per part of Parts::list
};

// Whether a track's name says it is the melody ("Lead", "Vocal 1", "melody") or the bass (a name
// with "bass" that is not a bassoon).
bool named_melody(std::string_view name);
bool named_bass(std::string_view name);

// The lines of the parts' placed notes (in the order of Parts::pitched; notes of a part on one
// row sound together). Parts mapped to a channel keep their notes whole: each is one line.
Lines find_lines(const Parts& parts, const std::vector<PlacedNote>& placed);

}  // namespace tessivar
