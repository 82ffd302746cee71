#include "arranged/lines.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <numeric>
#include <utility>

namespace tessivar {

namespace {

std::string lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

bool contains_any(const std::string& text, std::initializer_list<std::string_view> words) {
  return std::any_of(words.begin(), words.end(),
                     [&](std::string_view w) { return text.find(w) != std::string::npos; });
}

// General MIDI's synth leads (81 to 88) are written to carry the tune; its basses are 33 to 40.
bool lead_program(int program) {
  return program >= 80 && program <= 87;
}
bool bass_program(int program) {
  return program >= 32 && program <= 39;
}

// A part plays chords when at least a quarter of the rows it starts notes on start several
// pitches at once; less than that, the extra notes are the odd double stop of a line.
constexpr double CHORDAL_SHARE = 0.25;

// Calls `visit(part, notes)` for the notes of each part of `which` that start on one row (entries
// of Parts::pitched, in start order), once the part's next row begins or the notes end. A part's
// notes are gathered apart from the others', so that parts interleave freely.
template <typename Visit>
void for_each_chord(const std::vector<PlacedNote>& placed, const std::vector<bool>& which,
                    Visit visit) {
  const std::size_t parts = which.size();
  std::vector<std::vector<std::uint32_t>> open(parts);
  std::vector<std::size_t> row(parts, 0);
  for (std::uint32_t k = 0; k < placed.size(); ++k) {
    const std::uint16_t p = placed[k].part;
    if (!which[p]) continue;
    if (!open[p].empty() && row[p] != placed[k].place.row) {
      visit(p, open[p]);
      open[p].clear();
    }
    row[p] = placed[k].place.row;
    open[p].push_back(k);
  }
  for (std::size_t p = 0; p < parts; ++p) {
    if (!open[p].empty()) visit(static_cast<std::uint16_t>(p), open[p]);
  }
}

// Per part, whether it plays chords (CHORDAL_SHARE).
std::vector<bool> chordal_parts(const std::vector<PlacedNote>& placed, std::size_t parts) {
  std::vector<std::int64_t> rows(parts, 0), chords(parts, 0), spread(parts, 0);
  std::vector<std::size_t> row(parts, 0);
  std::vector<int> low(parts, -1), high(parts, -1), count(parts, 0), most(parts, 0);
  const auto close = [&](std::size_t p) {
    if (high[p] == low[p]) return;
    ++chords[p];
    spread[p] += high[p] - low[p];
  };
  for (const PlacedNote& o : placed) {
    const std::uint16_t p = o.part;
    if (low[p] < 0 || row[p] != o.place.row) {
      if (low[p] >= 0) close(p);
      ++rows[p];
      row[p] = o.place.row;
      low[p] = high[p] = o.pitch;
      count[p] = 0;
    }
    low[p] = std::min(low[p], o.pitch);
    high[p] = std::max(high[p], o.pitch);
    most[p] = std::max(most[p], ++count[p]);
  }
  std::vector<bool> chordal(parts);
  for (std::size_t p = 0; p < parts; ++p) {
    if (low[p] >= 0) close(p);
    // Two voices in close harmony (a pair of horns in thirds, a fiddle's double stops) are one
    // line that sometimes doubles; two far apart, or more, are parts of a chord.
    const bool close_pair = most[p] <= 2 && chords[p] > 0 && spread[p] <= 12 * chords[p];
    chordal[p] = chords[p] > 0 && !close_pair &&
                 static_cast<double>(chords[p]) >= CHORDAL_SHARE * static_cast<double>(rows[p]);
  }
  return chordal;
}

// Each note's line: a part's one line (`first[part]`), or for a chordal part its top, bottom or
// chords line (`first[part]` and the two after it): per row the highest pitch is the top line's,
// the lowest the bottom's, the rest the chords'; a lone note goes to whichever of top and bottom
// it is nearer.
std::vector<std::uint16_t> line_of_notes(const std::vector<PlacedNote>& placed,
                                         const std::vector<bool>& chordal,
                                         const std::vector<std::uint16_t>& first) {
  std::vector<std::uint16_t> of(placed.size(), 0);
  for (std::size_t k = 0; k < placed.size(); ++k) of[k] = first[placed[k].part];
  std::vector<int> last_top(chordal.size(), -1), last_bottom(chordal.size(), -1);
  for_each_chord(placed, chordal, [&](std::uint16_t part, const std::vector<std::uint32_t>& notes) {
    const std::uint16_t top = first[part];
    int high = placed[notes.front()].pitch, low = high;
    for (const std::uint32_t k : notes) {
      high = std::max(high, placed[k].pitch);
      low = std::min(low, placed[k].pitch);
    }
    if (high == low) {
      const bool upper = last_bottom[part] < 0 ||
                         std::abs(high - last_top[part]) <= std::abs(high - last_bottom[part]);
      for (const std::uint32_t k : notes) of[k] = static_cast<std::uint16_t>(top + (upper ? 0 : 1));
      (upper ? last_top : last_bottom)[part] = high;
      return;
    }
    for (const std::uint32_t k : notes) {
      const int p = placed[k].pitch;
      of[k] = static_cast<std::uint16_t>(top + (p == high ? 0 : p == low ? 1 : 2));
    }
    last_top[part] = high;
    last_bottom[part] = low;
  });
  return of;
}

// Roles from the parts' names and programs; where none names a melody, the most present of the
// high lines; where none names a bass, the lowest line when it lies low.
void give_roles(std::vector<Line>& lines, const Parts& parts) {
  const auto part_of = [&](const Line& l) -> const Part& { return parts.list[l.part]; };
  const auto melodic = [](const Line& l) {
    return l.kind == LineKind::whole || l.kind == LineKind::top;
  };
  const auto low_kind = [](const Line& l) {
    return l.kind == LineKind::whole || l.kind == LineKind::bottom;
  };
  bool melody = false, bass = false;
  for (Line& l : lines) {
    const Part& p = part_of(l);
    if (melodic(l) && (named_melody(p.name) || lead_program(p.program))) {
      l.role = Role::melody;
      melody = true;
    } else if (low_kind(l) && (named_bass(p.name) || bass_program(p.program))) {
      l.role = Role::bass;
      bass = true;
    }
  }
  if (!bass) {
    Line* lowest = nullptr;
    for (Line& l : lines) {
      if (low_kind(l) && l.role == Role::harmony && (lowest == nullptr || l.pitch < lowest->pitch))
        lowest = &l;
    }
    // A lone line is no bass; nor is one that lies above the bass clef.
    if (lowest != nullptr && lines.size() > 1 && lowest->pitch < 57) lowest->role = Role::bass;
  }
  if (!melody) {
    double highest = -1;
    for (const Line& l : lines) {
      if (melodic(l) && l.role == Role::harmony) highest = std::max(highest, l.pitch);
    }
    Line* follow = nullptr;
    const auto presence = [](const Line& l) { return static_cast<double>(l.notes) * l.loudness; };
    for (Line& l : lines) {
      if (!melodic(l) || l.role != Role::harmony || l.pitch < highest - 12) continue;
      if (follow == nullptr || presence(l) > presence(*follow)) follow = &l;
    }
    if (follow != nullptr) follow->role = Role::melody;
  }
}

}  // namespace

std::string_view role_name(Role role) {
  static constexpr std::string_view NAMES[] = {"melody", "bass", "harmony", "drums"};
  return NAMES[static_cast<std::size_t>(role)];
}

std::string_view line_kind_name(LineKind kind) {
  static constexpr std::string_view NAMES[] = {"line", "top", "bass", "chords"};
  return NAMES[static_cast<std::size_t>(kind)];
}

bool named_melody(std::string_view name) {
  return contains_any(lower(name), {"melod", "m\xc3\xa9lod", "lead", "vocal", "voice", "vox",
                                    "solo", "sing", "tune", "theme"});
}

bool named_bass(std::string_view name) {
  const std::string text = lower(name);
  return text.find("bass") != std::string::npos && text.find("bassoon") == std::string::npos;
}

namespace {

// Each line's notes, mean pitch and loudness, and how much it stands out; `of` is each placed
// note's line.
void measure_lines(std::vector<Line>& lines, const std::vector<PlacedNote>& placed,
                   const std::vector<std::uint16_t>& of) {
  std::vector<double> pitch(lines.size()), velocity(lines.size());
  for (std::size_t k = 0; k < of.size(); ++k) {
    ++lines[of[k]].notes;
    pitch[of[k]] += placed[k].pitch;
    velocity[of[k]] += placed[k].velocity;
  }
  for (std::size_t i = 0; i < lines.size(); ++i) {
    Line& l = lines[i];
    const double n = static_cast<double>(std::max<std::int64_t>(1, l.notes));
    l.pitch = pitch[i] / n;
    l.loudness = velocity[i] / n / 127.0;
    // Louder, busier and higher lines are followed first; the register counts least.
    l.salience =
        l.loudness * std::log2(1.0 + n) * (1.0 + std::clamp(l.pitch - 60, -36.0, 36.0) / 96);
  }
}

}  // namespace

Lines find_lines(const Parts& parts, const std::vector<PlacedNote>& placed) {
  Lines result;
  std::vector<Line> lines;
  std::vector<bool> chordal = chordal_parts(placed, parts.list.size());
  std::vector<bool> plays(parts.list.size(), false);
  for (const PlacedNote& o : placed) plays[o.part] = true;
  std::vector<std::uint16_t> first(parts.list.size(), 0);
  for (std::size_t p = 0; p < parts.list.size(); ++p) {
    if (!plays[p]) continue;
    const auto part = static_cast<std::uint16_t>(p);
    // A mapped part plays where its map sends it, one line.
    chordal[p] = chordal[p] && parts.choices[p].channel == PartChannel::automatic;
    first[p] = static_cast<std::uint16_t>(lines.size());
    if (!chordal[p]) {
      lines.push_back({part, LineKind::whole});
      continue;
    }
    for (const LineKind kind : {LineKind::top, LineKind::bottom, LineKind::chords})
      lines.push_back({part, kind});
  }
  std::vector<std::uint16_t> of = line_of_notes(placed, chordal, first);
  measure_lines(lines, placed, of);
  give_roles(lines, parts);
  // The order of giving way; lines without notes (a chordal part's unused chords) go.
  std::vector<std::uint16_t> order;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].notes > 0) order.push_back(static_cast<std::uint16_t>(i));
  }
  std::stable_sort(order.begin(), order.end(), [&](std::uint16_t a, std::uint16_t b) {
    const Line& x = lines[a];
    const Line& y = lines[b];
    return x.role != y.role ? x.role < y.role : x.salience > y.salience;
  });
  std::vector<std::uint16_t> rank(lines.size(), 0);
  for (std::size_t r = 0; r < order.size(); ++r) {
    rank[order[r]] = static_cast<std::uint16_t>(r);
    result.list.push_back(lines[order[r]]);
  }
  for (std::uint16_t& line : of) line = rank[line];  // each note's line, now by its rank
  result.of = std::move(of);

  result.part_role.assign(parts.list.size(), Role::harmony);
  for (const Line& l : result.list) {  // a part's role is its top line's
    if (l.kind == LineKind::whole || l.kind == LineKind::top) result.part_role[l.part] = l.role;
  }
  for (std::size_t p = 0; p < parts.list.size(); ++p) {
    if (parts.on_kit(p)) result.part_role[p] = Role::drums;
  }
  return result;
}

}  // namespace tessivar
