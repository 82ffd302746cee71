#include "arranged/parts.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "base/error.h"
#include "base/text.h"
#include "midi/pedal.h"
#include "settings/fields.h"

namespace tessivar {

namespace {

std::string in_quotes(const std::string& text) {
  return "\"" + display_name(text) + "\"";
}

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

// A part number is written in decimal digits only: "1.9" or "+1" is no number of a part.
bool is_part_number(const std::string& text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), is_digit);
}

// What a user may have meant as a number: "1.9", "+1", "-2", ".5".
bool looks_like_number(const std::string& text) {
  const std::size_t at = text.find_first_not_of("+-.");
  return at != std::string::npos && at <= 2 && is_digit(text[at]);
}

}  // namespace

std::vector<PartChoice> resolve_part_map(const PartMap& map, const std::vector<Part>& parts) {
  std::vector<PartChoice> chosen(parts.size());
  std::vector<const PartChoice*> by(parts.size(), nullptr);
  for (std::size_t i = 0; i < parts.size(); ++i) chosen[i].part = std::to_string(parts[i].number);
  for (const PartChoice& choice : map) {
    std::vector<std::size_t> named;
    const bool numbered = is_part_number(choice.part);
    const std::optional<std::int64_t> number = numbered ? parse_int(choice.part) : std::nullopt;
    for (std::size_t i = 0; i < parts.size(); ++i) {
      if (numbered ? number == parts[i].number : same_name(parts[i].name, choice.part)) {
        named.push_back(i);
      }
    }
    if (named.empty()) {
      std::string known;
      for (const Part& p : parts) {
        known += (known.empty() ? "" : ", ") + std::to_string(p.number) +
                 (p.name.empty() ? "" : " " + in_quotes(p.name));
      }
      if (!numbered && looks_like_number(choice.part)) {
        throw Error("part " + in_quotes(choice.part) +
                    " is not a part number (a whole number, such as 3) nor a track name in this "
                    "file (its parts: " +
                    known + ")");
      }
      throw Error("no part " + in_quotes(choice.part) + " in this file (its parts: " + known + ")");
    }
    if (named.size() > 1) {
      std::string numbers;
      for (const std::size_t i : named) {
        numbers += (numbers.empty() ? "" : ", ") + std::to_string(parts[i].number);
      }
      throw Error("part name " + in_quotes(choice.part) + " names parts " + numbers +
                  ": give their numbers");
    }
    const std::size_t i = named.front();
    if (by[i] != nullptr) {
      throw Error("part " + std::to_string(parts[i].number) + " is mapped twice, as " +
                  in_quotes(by[i]->part) + " and as " + in_quotes(choice.part));
    }
    by[i] = &choice;
    chosen[i] = choice;
    chosen[i].part = std::to_string(parts[i].number);
  }
  return chosen;
}

namespace {

constexpr std::int8_t NO_PITCHED_ROUTE = 3;  // the kit, or off

// Per part: whether the file gives its MIDI channel a program.
std::vector<bool> programmed_parts(const Performance& performance, const std::vector<Part>& list) {
  std::array<bool, 16> channel_programmed{};
  for (const ProgramChange& change : performance.programs)
    channel_programmed[change.channel & 15] = true;
  std::vector<bool> programmed;
  programmed.reserve(list.size());
  for (const Part& p : list)
    programmed.push_back(channel_programmed[static_cast<std::size_t>(p.channel) & 15]);
  return programmed;
}

// Per part: a pitched channel of its own, automatic, or neither (NO_PITCHED_ROUTE); a channel a
// part is mapped to is closed to automatic notes.
std::vector<std::int8_t> pitched_routes(Parts& parts) {
  std::vector<std::int8_t> route(parts.list.size(), PitchedRoutes::AUTOMATIC);
  for (std::size_t p = 0; p < parts.list.size(); ++p) {
    switch (parts.choices[p].channel) {
      case PartChannel::automatic:
        if (parts.on_kit(p)) route[p] = NO_PITCHED_ROUTE;
        break;
      case PartChannel::pulse1:
      case PartChannel::pulse2:
      case PartChannel::wave: {
        const auto c = static_cast<std::size_t>(parts.choices[p].channel) - 1;
        route[p] = static_cast<std::int8_t>(c);
        parts.routes.open[c] = false;
        break;
      }
      case PartChannel::noise:
      case PartChannel::off:
        route[p] = NO_PITCHED_ROUTE;
        break;
    }
  }
  return route;
}

// The pitched notes, from each note's part (a part on the kit has no pitched route): written
// through a pointer into a list of every note's length, cut to what it holds after, without a
// branch for each note.
void share_out(const std::vector<std::int8_t>& route, Parts& parts) {
  parts.pitched.resize(parts.part_of.size());
  std::uint32_t* pitched = parts.pitched.data();
  const std::uint16_t* const part_of = parts.part_of.data();
  const std::int8_t* const route_of = route.data();
  const auto count = static_cast<std::uint32_t>(parts.part_of.size());
  for (std::uint32_t i = 0; i < count; ++i) {
    *pitched = i;  // kept when the part has a pitched route
    pitched += route_of[part_of[i]] != NO_PITCHED_ROUTE ? 1 : 0;
  }
  parts.pitched.resize(static_cast<std::size_t>(pitched - parts.pitched.data()));
}

// Then, where there are any, the kit's notes and the mapped parts' channels, from the parts
// share_out found.
void kit_and_mapped(const std::vector<std::int8_t>& route, Parts& parts) {
  std::vector<bool> on_kit(parts.list.size());
  for (std::size_t p = 0; p < parts.list.size(); ++p) on_kit[p] = parts.on_kit(p);
  if (std::find(on_kit.begin(), on_kit.end(), true) != on_kit.end()) {
    for (std::uint32_t i = 0; i < parts.part_of.size(); ++i) {
      if (on_kit[parts.part_of[i]]) parts.drums.push_back(i);
    }
  }
  const bool mapped = std::any_of(route.begin(), route.end(), [](std::int8_t r) {
    return r != PitchedRoutes::AUTOMATIC && r != NO_PITCHED_ROUTE;
  });
  if (mapped) {
    parts.routes.channel.reserve(parts.pitched.size());
    for (const std::uint32_t i : parts.pitched)
      parts.routes.channel.push_back(route[parts.part_of[i]]);
  }
}

}  // namespace

Parts split_parts(const Performance& performance, const PartMap& map) {
  Parts parts;
  parts.list = find_parts(performance, false, &parts.part_of);
  parts.choices = resolve_part_map(map, parts.list);
  parts.programmed = programmed_parts(performance, parts.list);
  const std::vector<std::int8_t> route = pitched_routes(parts);
  share_out(route, parts);
  kit_and_mapped(route, parts);
  return parts;
}

namespace {

// The performance to change into the notes as heard: all of it but the controller changes and
// the bends, which can be most of a file and which the stages after this one read from the
// performance as the file gives it.
Performance copy_for_hearing(const Performance& performance) {
  Performance heard;
  heard.ticks_per_beat = performance.ticks_per_beat;
  heard.tempo = performance.tempo;
  heard.notes = performance.notes;
  heard.meters = performance.meters;
  heard.loop_start = performance.loop_start;
  heard.loop_end = performance.loop_end;
  heard.programs = performance.programs;
  heard.controller_changes = performance.controller_changes;
  heard.track_names = performance.track_names;
  return heard;
}

}  // namespace

SoundingNotes sounding_notes(const Performance& performance, const BendMap& bends) {
  SoundingNotes result;
  if (!pedal_pressed(performance.controls) && bends.empty()) return result;
  Performance& heard = result.changed.emplace(copy_for_hearing(performance));
  result.pedal_holds = hold_pedal_notes(heard.notes, performance.controls);
  if (bends.empty()) return result;
  for (PerformedNote& n : heard.notes) {
    if (n.is_drum()) continue;
    const long step = std::lround(bends.at(static_cast<int>(n.channel), n.start_tick));
    if (step == 0) continue;
    n.pitch = std::clamp<long>(n.pitch + step, 0, 127) & 0x7F;
    ++result.bends_struck;
  }
  return result;
}

}  // namespace tessivar
