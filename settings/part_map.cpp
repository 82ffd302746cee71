/*
 * Turns the --map text into a PartMap and back. parse_part_map splits the spec on commas and hands
 * each item to parse_item, which reads the part, then the channel, then any options after colons,
 * checking each option against the channel already chosen. format_part_map writes the spelling
 * that parse_part_map reads back, using the helpers here to shape names the same way.
 */
#include "settings/part_map.h"

#include <algorithm>
#include <array>
#include <cctype>

#include "base/error.h"
#include "settings/choices.h"
#include "settings/fields.h"

namespace tessivar {

namespace {

// Names are compared with folded text, so "Pulse 1", "PULSE-1" and "pulse_1" all find "pulse1".
constexpr std::array<std::pair<PartChannel, std::string_view>, 6> CHANNELS = {{
    {PartChannel::pulse1, "pulse1"},
    {PartChannel::pulse2, "pulse2"},
    {PartChannel::wave, "wave"},
    {PartChannel::noise, "noise"},
    {PartChannel::off, "off"},
    {PartChannel::automatic, "auto"},
}};

std::string_view trimmed(std::string_view text) {
  const auto space = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
  while (!text.empty() && space(text.front())) text.remove_prefix(1);
  while (!text.empty() && space(text.back())) text.remove_suffix(1);
  return text;
}

// Lower case without spaces, hyphens and underscores: "Sawtooth Up" and "sawtooth-up" agree.
// Whether `text` is a whole decimal number: a sign at most, then digits only (an octave of
// -1.5 is no octave, where the integer fields would cut it to -1).
bool is_whole_number(std::string_view text) {
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) text.remove_prefix(1);
  return !text.empty() &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Only spaces, hyphens and underscores are dropped, so "25%" keeps its percent sign and still
// matches the table's name.
std::string folded(std::string_view text) {
  std::string out;
  for (const char c : text) {
    if (c == ' ' || c == '-' || c == '_') continue;
    out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return out;
}

// Always gives at least one piece, and empty pieces are kept: "" gives one empty piece and "a,,b"
// gives "a", "" and "b". So fields[0] always exists, and a stray comma or colon reaches parse_item
// as an empty item or option, which then fails with a message.
std::vector<std::string_view> split(std::string_view text, char separator) {
  std::vector<std::string_view> pieces;
  for (;;) {
    const std::size_t at = text.find(separator);
    pieces.push_back(text.substr(0, at));
    if (at == std::string_view::npos) return pieces;
    text.remove_prefix(at + 1);
  }
}

std::string in_quotes(std::string_view text) {
  return "\"" + display_text(text) + "\"";
}

// A table's entry by its folded name; else Error listing the names.
template <typename Table>
std::string choose(const Table& table, std::string_view value, const std::string& what) {
  // "25" chooses "25%".
  const std::string wanted = folded(value);
  // Returns the table's own spelling, not the user's: "sawtooth up" yields the entry as the table
  // writes it.
  for (const auto& entry : table) {
    const std::string name = folded(entry.name);
    if (name == wanted || name == wanted + "%") return std::string(entry.name);
  }
  std::string names;
  for (const auto& entry : table) {
    names += (names.empty() ? "" : ", ") + folded(entry.name);
  }
  throw Error(what + " " + in_quotes(value) + " is not one of " + names);
}

bool is_pulse(PartChannel c) {
  return c == PartChannel::pulse1 || c == PartChannel::pulse2;
}

bool is_pitched(PartChannel c) {
  return is_pulse(c) || c == PartChannel::wave;
}

PartChoice parse_item(std::string_view item) {
  // The first '=' separates the part from the rest, so a part name cannot hold '='; later '='
  // signs belong to the options.
  const std::size_t equals = item.find('=');
  if (equals == std::string_view::npos) {
    throw Error(in_quotes(trimmed(item)) + " names no channel (PART=CHANNEL)");
  }
  PartChoice choice;
  choice.part = std::string(trimmed(item.substr(0, equals)));
  if (choice.part.empty()) throw Error(in_quotes(trimmed(item)) + " names no part");
  const std::string who = "part " + in_quotes(choice.part);

  const std::vector<std::string_view> fields = split(item.substr(equals + 1), ':');
  const std::string channel = folded(trimmed(fields[0]));
  const auto found = std::find_if(CHANNELS.begin(), CHANNELS.end(),
                                  [&](const auto& c) { return c.second == channel; });
  if (found == CHANNELS.end()) {
    throw Error(who + ": unknown channel " + in_quotes(trimmed(fields[0])) +
                " (pulse1, pulse2, wave, noise, off or auto)");
  }
  choice.channel = found->first;

  // The channel is known before any option is read, so each option can be checked against it. A
  // key given twice keeps its last value.
  for (std::size_t i = 1; i < fields.size(); ++i) {
    const std::string_view option = trimmed(fields[i]);
    const std::size_t eq = option.find('=');
    const std::string key = folded(option.substr(0, eq));
    const std::string_view value =
        eq == std::string_view::npos ? std::string_view() : trimmed(option.substr(eq + 1));
    // An option with no '=' makes the key the whole option; it is rejected here before the key is
    // looked at, as is "octave=" with nothing after it.
    if (eq == std::string_view::npos || value.empty()) {
      throw Error(who + ": " + in_quotes(option) + " gives no value (duty=, shape= or octave=)");
    }
    const std::string channel_name(part_channel_name(choice.channel));
    if (key == "duty") {
      if (!is_pulse(choice.channel)) {
        throw Error(who + ": a duty needs pulse1 or pulse2, not " + channel_name);
      }
      choice.duty = choose(DUTIES, value, who + ": duty");
    } else if (key == "shape") {
      if (choice.channel != PartChannel::wave) {
        throw Error(who + ": a shape needs wave, not " + channel_name);
      }
      choice.shape = choose(WAVEFORMS, value, who + ": shape");
    } else if (key == "octave") {
      if (!is_pitched(choice.channel)) {
        throw Error(who + ": an octave needs pulse1, pulse2 or wave, not " + channel_name);
      }
      // For example, "-1.5" fails is_whole_number and "12" passes but is outside -8 to 8; both
      // give the same message.
      const std::optional<std::int64_t> octave =
          is_whole_number(trimmed(value)) ? parse_int(value) : std::nullopt;
      if (!octave || *octave < -8 || *octave > 8) {
        throw Error(who + ": octave " + in_quotes(value) + " is not a whole number from -8 to 8");
      }
      choice.octave = *octave;
    } else {
      throw Error(who + ": unknown option " + in_quotes(option.substr(0, eq)) +
                  " (duty, shape or octave)");
    }
  }
  return choice;
}

}  // namespace

std::string_view part_channel_name(PartChannel channel) {
  for (const auto& c : CHANNELS) {
    if (c.first == channel) return c.second;
  }
  return "auto";
}

PartMap parse_part_map(std::string_view spec) {
  PartMap map;
  // Without this, split would give one empty item, and parse_item would reject it for naming no
  // channel; blank text means every part is automatic.
  if (trimmed(spec).empty()) return map;
  for (const std::string_view item : split(spec, ',')) {
    PartChoice choice = parse_item(item);
    for (const PartChoice& earlier : map) {
      // Each new item is compared against every earlier one by same_name, so the first repeat
      // found is the one named in the error.
      if (same_name(earlier.part, choice.part)) {
        throw Error("part " + in_quotes(choice.part) + " is mapped twice");
      }
    }
    map.push_back(std::move(choice));
  }
  return map;
}

std::string format_part_map(const PartMap& map) {
  std::string spec;
  for (const PartChoice& choice : map) {
    // An automatic item is skipped whatever duty, shape or octave it holds, since a part left out
    // is arranged automatically anyway.
    if (choice.channel == PartChannel::automatic) continue;
    spec += (spec.empty() ? "" : ",") + choice.part + "=" +
            std::string(part_channel_name(choice.channel));
    if (!choice.duty.empty()) spec += ":duty=" + choice.duty;
    // Spaces would need quoting in a shell; parse_part_map reads either spelling.
    if (!choice.shape.empty()) {
      std::string shape;
      for (const char c : choice.shape) {
        // For example, "Sawtooth Up" becomes "sawtooth-up", which folds back to the same name when
        // it is read again.
        shape += c == ' ' ? '-' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      }
      spec += ":shape=" + shape;
    }
    // An octave of 0 is the default, so it is not written.
    if (choice.octave != 0) spec += ":octave=" + std::to_string(choice.octave);
  }
  return spec;
}

}  // namespace tessivar
