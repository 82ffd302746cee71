#include "arranged/line_voices.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <tuple>

#include "arranged/program_sounds.h"
#include "songfile/module.h"
#include "songfile/note_code.h"

namespace tessivar {

namespace {

constexpr std::int32_t NO_LINE = -1;

// The channel a part's map gives it, or -1 when it is automatic (or not pitched).
int mapped_channel(const Parts& parts, std::size_t part) {
  const PartChannel c = parts.choices[part].channel;
  if (c == PartChannel::pulse1 || c == PartChannel::pulse2 || c == PartChannel::wave)
    return static_cast<int>(c) - 1;
  return -1;
}

// The channels a line looks for first when it has none: the melody on top, the bass on Wave,
// the others on Pulse 2, or on Wave when they lie low.
std::array<int, PITCHED_CHANNELS> preferred_channels(const Line& line) {
  if (line.role == Role::melody) return {0, 1, 2};
  if (line.role == Role::bass || line.pitch < 48) return {2, 1, 0};
  return {1, 0, 2};
}

// Per section, how many notes each line starts in it, as (line, notes) pairs. The notes come in
// row order: each section's are found by bisection, and only their lines are read.
std::vector<std::vector<std::pair<std::uint16_t, std::int64_t>>> notes_per_section(
    const std::vector<PlacedNote>& placed, const Lines& lines,
    const std::vector<std::size_t>& sections) {
  std::vector<std::vector<std::pair<std::uint16_t, std::int64_t>>> counts(sections.size());
  std::vector<std::int64_t> count(lines.list.size(), 0);
  std::vector<std::uint16_t> touched;
  auto first = placed.begin();
  for (std::size_t s = 0; s < sections.size(); ++s) {
    const auto last = s + 1 < sections.size()
                          ? std::partition_point(
                                first, placed.end(),
                                [&](const PlacedNote& o) { return o.place.row < sections[s + 1]; })
                          : placed.end();
    const auto k_end = static_cast<std::size_t>(last - placed.begin());
    for (auto k = static_cast<std::size_t>(first - placed.begin()); k < k_end; ++k) {
      const std::uint16_t l = lines.of[k];
      if (count[l]++ == 0) touched.push_back(l);
    }
    for (const std::uint16_t l : touched) {
      counts[s].emplace_back(l, count[l]);
      count[l] = 0;
    }
    touched.clear();
    first = last;
  }
  return counts;
}

}  // namespace

std::vector<std::size_t> line_sections(const std::vector<std::size_t>& bar_rows) {
  std::vector<std::size_t> starts = {0};
  for (std::size_t b = BARS_PER_LINE_SECTION; b < bar_rows.size(); b += BARS_PER_LINE_SECTION) {
    if (bar_rows[b] > starts.back()) starts.push_back(bar_rows[b]);
  }
  return starts;
}

namespace {

// Chooses each section's homes: a line, once it has a channel, keeps it for the whole song; a
// line whose channel another takes in a section borrows it when it rests, and a channel that
// no line of its own wants in a section is lent whole to the first line waiting.
class ChannelPlanner {
 public:
  ChannelPlanner(const Lines& lines, const Parts& parts)
      : lines_(lines), parts_(parts), own_(lines.list.size(), -1) {
    fixed_.fill(NO_LINE);
    for (std::size_t l = 0; l < lines.list.size(); ++l) {
      const int c = mapped_channel(parts, lines.list[l].part);
      // Of several lines mapped to one channel, the first to give way last holds it.
      if (c >= 0 && fixed_[static_cast<std::size_t>(c)] == NO_LINE)
        fixed_[static_cast<std::size_t>(c)] = static_cast<std::int32_t>(l);
    }
  }

  ChannelHomes section(std::vector<std::pair<std::uint16_t, std::int64_t>> counts) {
    rank(counts);
    ChannelHomes homes = fixed_;
    std::vector<std::uint16_t> waiting;
    for (const auto& [l, n] : counts) {  // their own channels first
      const int c = own_[l];
      if (c >= 0 && homes[static_cast<std::size_t>(c)] == NO_LINE) {
        homes[static_cast<std::size_t>(c)] = l;
      } else if (c < 0 && take(homes, l)) {
        own_[l] = home(homes, l);
      } else {
        waiting.push_back(l);
      }
    }
    for (const std::uint16_t l : waiting) take(homes, l);
    previous_ = homes;
    return homes;
  }

 private:
  // The lines that play in the section, in the order they give way: the melody and the bass by
  // their role, the others by what is heard of them here.
  void rank(std::vector<std::pair<std::uint16_t, std::int64_t>>& counts) const {
    counts.erase(std::remove_if(counts.begin(), counts.end(),
                                [&](const auto& c) {
                                  return parts_.choices[lines_.list[c.first].part].channel !=
                                         PartChannel::automatic;
                                }),
                 counts.end());
    const auto heard = [&](const std::pair<std::uint16_t, std::int64_t>& c) {
      const Line& l = lines_.list[c.first];
      // A line that had a channel keeps it against one heard up to three times as much: lines
      // that trade channels every few bars are heard as a melody that changes its sound.
      const bool had = std::find(previous_.begin(), previous_.end(), c.first) != previous_.end();
      return l.loudness * std::log2(1.0 + static_cast<double>(c.second)) *
             (1.0 + std::clamp(l.pitch - 60, -36.0, 36.0) / 96) * (had ? 3.0 : 1.0);
    };
    std::sort(counts.begin(), counts.end(), [&](const auto& a, const auto& b) {
      const Role ra = lines_.list[a.first].role, rb = lines_.list[b.first].role;
      if (ra != rb && (ra != Role::harmony || rb != Role::harmony)) return ra < rb;
      return heard(a) != heard(b) ? heard(a) > heard(b) : a.first < b.first;
    });
  }

  // Gives line `l` the first free open channel it prefers; false when none is.
  bool take(ChannelHomes& homes, std::uint16_t l) const {
    for (const int c : preferred_channels(lines_.list[l])) {
      const auto u = static_cast<std::size_t>(c);
      if (!parts_.routes.open[u] || homes[u] != NO_LINE) continue;
      homes[u] = l;
      return true;
    }
    return false;
  }
  static int home(const ChannelHomes& homes, std::uint16_t l) {
    return static_cast<int>(std::find(homes.begin(), homes.end(), l) - homes.begin());
  }

  const Lines& lines_;
  const Parts& parts_;
  ChannelHomes fixed_;
  ChannelHomes previous_{NO_LINE, NO_LINE, NO_LINE};
  std::vector<int> own_;  // per line: the channel it keeps, -1 until it has one
};

}  // namespace

std::vector<ChannelHomes> plan_channels(const std::vector<PlacedNote>& placed, const Lines& lines,
                                        const Parts& parts,
                                        const std::vector<std::size_t>& sections) {
  ChannelPlanner planner(lines, parts);
  std::vector<ChannelHomes> plan;
  plan.reserve(sections.size());
  for (auto& counts : notes_per_section(placed, lines, sections))
    plan.push_back(planner.section(std::move(counts)));
  return plan;
}

namespace {

// Per line, the channel the plan makes its home in the most sections (PITCHED_CHANNELS: none).
std::vector<std::size_t> planned_channels(const std::vector<ChannelHomes>& plan,
                                          std::size_t lines) {
  std::vector<std::array<std::int32_t, PITCHED_CHANNELS>> sections(lines, {0, 0, 0});
  for (const ChannelHomes& homes : plan) {
    for (std::size_t c = 0; c < PITCHED_CHANNELS; ++c) {
      if (homes[c] != NO_LINE) ++sections[static_cast<std::size_t>(homes[c])][c];
    }
  }
  std::vector<std::size_t> main(lines, PITCHED_CHANNELS);
  for (std::size_t l = 0; l < lines; ++l) {
    const auto most = std::max_element(sections[l].begin(), sections[l].end());
    if (*most > 0) main[l] = static_cast<std::size_t>(most - sections[l].begin());
  }
  return main;
}

// Per line, whether three or more of its notes sound at once somewhere: the pedal (or the
// writing) makes chords of it, broken chords that ring, not a tune whose notes merely overlap.
std::vector<bool> pile_up(const std::vector<PlacedNote>& placed, const Lines& lines) {
  std::vector<std::array<std::int64_t, 2>> ends(lines.list.size(), {0, 0});  // the two latest
  std::vector<bool> piles(lines.list.size(), false);
  for (std::size_t k = 0; k < placed.size(); ++k) {
    auto& e = ends[lines.of[k]];
    if (e[0] > placed[k].on && e[1] > placed[k].on) piles[lines.of[k]] = true;
    if (placed[k].off > e[0]) {
      e[1] = std::max(e[1], e[0]);
      e[0] = placed[k].off;
    } else {
      e[1] = std::max(e[1], placed[k].off);
    }
  }
  return piles;
}

struct Sounding {
  std::int64_t on = 0;
  std::int64_t off = 0;
  bool used = false;
  bool borrowed = false;  // a note of a line other than the channel's own
  std::uint16_t line = 0;
  int pitch = 0;
  bool late = false;  // a held note taken up after its onset
};

// Places the notes row by row: each line's first note on its channel, the rest where a line
// rests.
class LinePlacer {
 public:
  LinePlacer(const std::vector<PlacedNote>& placed, const Lines& lines, const Parts& parts,
             const RowTiming& timing, const std::vector<std::size_t>& sections,
             const PitchedChannels& channels, bool arpeggio)
      : placed_(placed),
        lines_(lines),
        parts_(parts),
        timing_(timing),
        sections_(sections),
        plan_(plan_channels(placed, lines, parts, sections)),
        channels_(channels),
        arpeggio_(arpeggio),
        near_end_(near_end_ticks(timing)),
        next_of_line_(placed.size(), placed.size()),
        upcoming_(lines.list.size(), placed.size()) {
    voices_.lines.resize(lines.list.size());
    planned_ = planned_channels(plan_, lines.list.size());
    piles_ = pile_up(placed, lines);
    for (const Line& l : lines.list) {
      automatic_.push_back(parts.choices[l.part].channel == PartChannel::automatic);
      // Winds, strings, organs and pads hold their notes; a struck or plucked note (and a part
      // with no program, a piano) fades, so it is heard only from its onset.
      holds_.push_back(automatic_.back() && l.part < parts.programmed.size() &&
                       parts.programmed[l.part] &&
                       program_sound(parts.list[l.part].program).decay == 0);
    }
    for (std::size_t k = placed.size(); k-- > 0;) {
      next_of_line_[k] = upcoming_[lines.of[k]];
      upcoming_[lines.of[k]] = k;
    }
    companions_.assign(lines.list.size(), NONE);
    for (std::size_t l = 0; l < lines.list.size(); ++l) {
      const LineKind kind = lines.list[l].kind;
      if (kind != LineKind::chords && kind != LineKind::bottom) continue;
      for (std::size_t t = 0; t < lines.list.size(); ++t) {
        if (lines.list[t].part == lines.list[l].part && lines.list[t].kind == LineKind::top)
          companions_[t][kind == LineKind::chords ? 0 : 1] = static_cast<std::int32_t>(l);
      }
    }
  }

  Voices run() {
    std::size_t first = 0;
    for (std::size_t k = 1; k <= placed_.size(); ++k) {
      if (k == placed_.size() || placed_[k].place.row != placed_[first].place.row) {
        place_row(first, k);
        first = k;
      }
    }
    take_up_held(timing_.rows());
    return std::move(voices_);
  }

 private:
  static constexpr std::size_t SMALL_ROW = 16;
  void order_row(std::size_t first, std::size_t last, std::vector<std::size_t>& notes);
  void place_row(std::size_t first, std::size_t last);
  void place_at_home(std::vector<std::size_t>& row, std::vector<std::size_t>& left);
  void place_group(std::size_t c, const std::vector<std::size_t>& group,
                   std::vector<std::size_t>& others, bool borrowed);
  std::size_t ring_on(std::size_t home, std::size_t line, const PlacedNote& o) const;
  std::int64_t own_line_returns(std::size_t c) const;
  double borrow_cost(std::size_t c, const PlacedNote& o, std::size_t line);
  bool borrow(std::size_t k);
  std::size_t unison_channel(std::size_t k) const;
  bool unison(std::size_t k);
  void ride_left(std::vector<std::size_t>& left);
  void take_up_held(std::size_t before);
  bool take_up_one(std::size_t before);
  void enter_late(std::size_t c, std::size_t waiting, std::size_t row);
  bool worth_taking_up(const PlacedNote& o, std::size_t row, std::int64_t until) const;
  std::int64_t beat_ticks(std::size_t row) const;
  void retract_if_cut_short(std::size_t c, std::int64_t at);
  void put(std::size_t c, std::size_t k, bool borrowed);

  const ChannelHomes& homes() const { return plan_[section_]; }
  // The one channel a line borrows: the one the plan makes its home most often, so that the notes
  // it plays before it has a home are already where it will stay; for a line never at home, the
  // one it has played on most, and any while it has played on none.
  std::size_t own_channel(std::size_t line) const {
    if (planned_[line] != ANY) return planned_[line];
    const auto& kept = voices_.lines[line].kept;
    const auto most = std::max_element(kept.begin(), kept.end());
    return *most > 0 ? static_cast<std::size_t>(most - kept.begin()) : ANY;
  }
  static constexpr std::size_t ANY = PITCHED_CHANNELS;
  int home_of(std::size_t line) const { return home_[line]; }
  bool automatic(std::size_t line) const { return automatic_[line]; }
  // The section of `row` and the channel each line has there.
  void enter_section(std::size_t row) {
    const std::size_t before = section_;
    while (section_ + 1 < sections_.size() && row >= sections_[section_ + 1]) ++section_;
    if (section_ == before && !home_.empty()) return;
    home_.resize(lines_.list.size());
    for (std::size_t l = 0; l < lines_.list.size(); ++l) {
      // Every line of a part mapped to a channel plays there, the first to give way first.
      home_[l] = automatic_[l]
                     ? std::int8_t{-1}
                     : static_cast<std::int8_t>(mapped_channel(parts_, lines_.list[l].part));
    }
    for (std::size_t c = 0; c < PITCHED_CHANNELS; ++c) {
      const std::int32_t l = homes()[c];
      if (l != NO_LINE && automatic_[static_cast<std::size_t>(l)])
        home_[static_cast<std::size_t>(l)] = static_cast<std::int8_t>(c);
    }
  }

  const std::vector<PlacedNote>& placed_;
  const Lines& lines_;
  const Parts& parts_;
  const RowTiming& timing_;
  const std::vector<std::size_t>& sections_;
  std::vector<ChannelHomes> plan_;
  const PitchedChannels& channels_;
  bool arpeggio_;
  std::int64_t near_end_;
  std::vector<bool> piles_;           // per line, whether three of its notes ever sound at once
  std::vector<std::size_t> planned_;  // per line, the channel it is at home on most (ANY: none)
  std::vector<std::size_t> next_of_line_;  // per note, its line's next (placed_.size(): none)
  std::vector<std::size_t> upcoming_;      // per line, its first note after the rows placed
  struct {
    std::vector<std::size_t> notes, left, dropped, doubled, others, group, chord;
    std::vector<char> done;
  } buffers_;
  // Per top line, its part's chords and bass lines (NO_LINE where there is none).
  static constexpr std::array<std::int32_t, 2> NONE = {NO_LINE, NO_LINE};
  std::vector<std::array<std::int32_t, 2>> companions_;
  std::size_t section_ = 0;
  std::vector<std::int8_t> home_;     // per line, its channel in the section, or -1
  std::vector<bool> automatic_;       // per line, whether its part is arranged automatically
  std::vector<bool> holds_;           // per line, whether it is automatic and its sound holds
  std::vector<std::size_t> waiting_;  // held notes that found no channel at their onset
  std::array<Sounding, PITCHED_CHANNELS> sounding_{};
  std::array<bool, PITCHED_CHANNELS> taken_{};              // in the row being placed
  std::array<std::int16_t, PITCHED_CHANNELS> row_pitch_{};  // the pitch each takes in it
  Voices voices_;
};

// The row's notes by line in the order they give way, each line's highest first. A row of up to
// 16 notes (std::sort's insertion sort, which keeps equal notes in their order) is sorted by
// keys of line, pitch and place in the row, each compared at once without reading the notes
// again; a larger one as std::sort orders it.
void LinePlacer::order_row(std::size_t first, std::size_t last, std::vector<std::size_t>& notes) {
  notes.clear();
  if (last - first <= SMALL_ROW) {
    std::array<std::uint64_t, SMALL_ROW> keys;
    const std::size_t n = last - first;
    for (std::size_t i = 0; i < n; ++i) {
      const PlacedNote& o = placed_[first + i];
      keys[i] = std::uint64_t{lines_.of[first + i]} << 16 |
                static_cast<std::uint64_t>(127 - (o.pitch & 127)) << 8 | i;
    }
    std::sort(keys.begin(), keys.begin() + static_cast<std::ptrdiff_t>(n));
    for (std::size_t i = 0; i < n; ++i) notes.push_back(first + (keys[i] & 0xFF));
    return;
  }
  for (std::size_t k = first; k < last; ++k) notes.push_back(k);
  std::sort(notes.begin(), notes.end(), [&](std::size_t a, std::size_t b) {
    const std::uint16_t la = lines_.of[a], lb = lines_.of[b];
    return la != lb ? la < lb : placed_[a].pitch > placed_[b].pitch;
  });
}

void LinePlacer::place_row(std::size_t first, std::size_t last) {
  const std::size_t row = placed_[first].place.row;
  enter_section(row);
  take_up_held(row);
  taken_.fill(false);
  // (The buffers are the placer's, kept from row to row.)
  std::vector<std::size_t>& notes = buffers_.notes;
  order_row(first, last, notes);
  std::vector<std::size_t>& left = buffers_.left;
  left.clear();
  place_at_home(notes, left);
  std::vector<std::size_t>& dropped = buffers_.dropped;
  dropped.clear();
  // A note another channel already sounds in unison is heard; it still plays on its own line's
  // channel when that is free, once the row's other notes have had their chance.
  std::vector<std::size_t>& doubled = buffers_.doubled;
  doubled.clear();
  for (const std::size_t k : left) {
    if (unison_channel(k) < PITCHED_CHANNELS) {
      doubled.push_back(k);
    } else if (!automatic(lines_.of[k]) || !borrow(k)) {
      dropped.push_back(k);
    }
  }
  for (const std::size_t k : doubled) {
    if (automatic(lines_.of[k]) && own_channel(lines_.of[k]) != ANY && borrow(k)) continue;
    if (!unison(k)) dropped.push_back(k);
  }
  voices_.dropped += static_cast<std::int64_t>(dropped.size());
  if (arpeggio_) ride_left(dropped);
  for (const std::size_t k : dropped) {
    if (holds_[lines_.of[k]]) waiting_.push_back(k);
  }
  for (std::size_t k = first; k < last; ++k) upcoming_[lines_.of[k]] = next_of_line_[k];
}

// Each line's first note of the row on its channel; with `arpeggio`, the line's other notes (and
// a top line's chords, when they have no channel) ride on it. What has no place yet goes to
// `left`: notes of lines without a channel first, then the lines' other notes.
void LinePlacer::place_at_home(std::vector<std::size_t>& row, std::vector<std::size_t>& left) {
  std::vector<std::size_t>& others = buffers_.others;
  others.clear();
  std::vector<char>& done = buffers_.done;
  done.assign(row.size(), 0);
  std::vector<std::size_t>& group = buffers_.group;  // a line's notes, highest first, one a pitch
  for (std::size_t i = 0; i < row.size(); ++i) {
    if (done[i]) continue;
    const std::uint16_t line = lines_.of[row[i]];
    group.clear();
    for (std::size_t j = i; j < row.size() && lines_.of[row[j]] == line; ++j) {
      done[j] = true;
      if (group.empty() || placed_[group.back()].pitch != placed_[row[j]].pitch)
        group.push_back(row[j]);
    }
    const int home = home_of(line);
    if (home < 0 || taken_[static_cast<std::size_t>(home)]) {
      left.push_back(group.front());
      others.insert(others.end(), group.begin() + 1, group.end());
      continue;
    }
    // With --arpeggio a top line's chord tones (its part's chords and bass, when they have no
    // channel) ride on its note.
    const std::size_t own = group.size();
    for (const std::int32_t below : arpeggio_ ? companions_[line] : NONE) {
      if (below == NO_LINE || home_of(static_cast<std::size_t>(below)) >= 0) continue;
      for (std::size_t j = 0; j < row.size(); ++j) {
        if (!done[j] && lines_.of[row[j]] == below) {
          done[j] = true;
          group.push_back(row[j]);
        }
      }
    }
    if (group.size() > own) {
      std::sort(group.begin() + 1, group.end(),
                [&](std::size_t a, std::size_t b) { return placed_[a].pitch > placed_[b].pitch; });
    }
    const std::size_t spare = ring_on(static_cast<std::size_t>(home), line, placed_[group.front()]);
    place_group(spare < PITCHED_CHANNELS ? spare : static_cast<std::size_t>(home), group, others,
                spare < PITCHED_CHANNELS);
  }
  left.insert(left.end(), others.begin(), others.end());
}

// A line's notes of a row on channel `c`, the first the line's own: with `arpeggio`, up to two of
// the others within 15 semitones below it make a chord with it, played from its lowest note
// upwards as 0xy; the rest go to `others`.
void LinePlacer::place_group(std::size_t c, const std::vector<std::size_t>& group,
                             std::vector<std::size_t>& others, bool borrowed) {
  const PlacedNote& top = placed_[group.front()];
  std::vector<std::size_t>& chord = buffers_.chord;
  chord.clear();
  for (std::size_t i = 1; i < group.size(); ++i) {
    const PlacedNote& o = placed_[group[i]];
    const bool fits = arpeggio_ && chord.size() < 2 && o.pitch < top.pitch &&
                      top.pitch - o.pitch <= 15 && o.place.delay == 0 && top.place.delay == 0 &&
                      (chord.empty() || o.pitch < placed_[chord.back()].pitch);
    (fits ? chord : others).push_back(group[i]);
  }
  if (chord.empty()) {
    put(c, group.front(), borrowed);
    return;
  }
  const std::size_t base = chord.back();
  const int low = placed_[base].pitch;
  const int highest_step = songfile::LAST_NOTE - songfile::midi_to_uge(low, channels_.shifts[c]);
  if (top.pitch - low > highest_step) {
    others.insert(others.end(), chord.begin(), chord.end());
    put(c, group.front(), borrowed);
    return;
  }
  const int x = chord.size() > 1 ? placed_[chord.front()].pitch - low : top.pitch - low;
  const int y = top.pitch - low;
  std::int64_t until = top.off;
  for (const std::size_t k : chord) until = std::min(until, placed_[k].off);
  put(c, base, borrowed);
  VoiceNote& v = voices_.channels[c].back();
  v.arpeggio = static_cast<std::uint8_t>(x << 4 | y);
  v.arp_off = until;
  // The chord's other notes are steps of the arpeggio.
  const std::int64_t steps = static_cast<std::int64_t>(chord.size());
  voices_.dropped += steps;
  voices_.arpeggios += steps;
  ++voices_.lines[lines_.of[group.front()]].kept[c];
  for (std::size_t i = 0; i + 1 < chord.size(); ++i) ++voices_.lines[lines_.of[chord[i]]].kept[c];
}

// Where channel `c`'s own line in this section plays its next note, taking the channel back: the
// largest tick when it has none, or no next note.
std::int64_t LinePlacer::own_line_returns(std::size_t c) const {
  const std::int32_t own = homes()[c];
  if (own == NO_LINE) return std::numeric_limits<std::int64_t>::max();
  const std::size_t next = upcoming_[static_cast<std::size_t>(own)];
  return next < placed_.size() ? placed_[next].on : std::numeric_limits<std::int64_t>::max();
}

// Where the line's note before `o` still sounds on its home channel, held past `o`'s start by the
// pedal, and the line piles up notes so (broken chords, not a tune played legato), a channel that
// nobody needs until `o` ends (or nearly): `o` plays there and lets the held note ring.
// PITCHED_CHANNELS when the held note is to end here (or there is none).
std::size_t LinePlacer::ring_on(std::size_t home, std::size_t line, const PlacedNote& o) const {
  const Sounding& held = sounding_[home];
  if (!automatic(line) || !piles_[line] || !held.used || held.line != line ||
      held.off <= o.on + near_end_)
    return PITCHED_CHANNELS;
  const bool melody = lines_.list[line].role == Role::melody;
  for (std::size_t c = 0; c < PITCHED_CHANNELS; ++c) {
    if (c == home || !parts_.routes.open[c] || taken_[c]) continue;
    // The melody keeps its sound: from one pulse channel to the other only.
    if (melody && (c == songfile::WAVE || home == songfile::WAVE)) continue;
    const Sounding& s = sounding_[c];
    if (s.used && s.off > o.on + near_end_) continue;
    if (!channels_.ranges[c].holds(o.pitch)) continue;
    // Its line may come back as `o` ends: an end within 50 ms or a fifth of the note is heard as
    // on time.
    const std::int64_t late = std::max(near_end_, (o.off - o.on) / 5);
    if (own_line_returns(c) < o.off - late) continue;
    return c;
  }
  return PITCHED_CHANNELS;
}

// What taking channel `c` costs a note of a line that has no channel here (lower is better), or
// a negative number when the channel's own line is still sounding there.
double LinePlacer::borrow_cost(std::size_t c, const PlacedNote& o, std::size_t line) {
  const std::size_t mine = own_channel(line);
  if (mine != ANY && c != mine) return -1;
  const Sounding& s = sounding_[c];
  const bool sounding = s.used && s.off > o.on + near_end_;
  if (sounding && !s.borrowed) return -1;
  double cost = sounding ? 5 : 0;  // a borrowed note cut short
  if (homes()[c] == NO_LINE) {
    cost -= 0.5;  // nobody's channel in this section
  } else {
    // The channel's line comes back: the sooner, the less is heard of the borrowed note.
    const std::int64_t back = own_line_returns(c);
    const double length = static_cast<double>(std::max<std::int64_t>(1, o.off - o.on));
    if (static_cast<double>(back - o.on) < length)
      cost += 2 * (1 - static_cast<double>(back - o.on) / length);
  }
  if (!channels_.ranges[c].holds(o.pitch)) cost += 40;
  return cost + 1;
}

// A note of the same pitch as one a channel starts in the row is heard there: it counts as kept.
std::size_t LinePlacer::unison_channel(std::size_t k) const {
  for (std::size_t c = 0; c < PITCHED_CHANNELS; ++c) {
    if (taken_[c] && row_pitch_[c] == placed_[k].pitch && !voices_.channels[c].back().arpeggio)
      return c;
  }
  return PITCHED_CHANNELS;
}

bool LinePlacer::unison(std::size_t k) {
  const std::size_t c = unison_channel(k);
  if (c == PITCHED_CHANNELS) return false;
  ++voices_.lines[lines_.of[k]].kept[c];
  return true;
}

// A note of a line without a channel here, or a line's second note, on a channel whose line
// rests; false when every such channel is busy.
bool LinePlacer::borrow(std::size_t k) {
  const PlacedNote& o = placed_[k];
  const std::size_t line = lines_.of[k];
  double best = std::numeric_limits<double>::max();
  std::size_t chosen = PITCHED_CHANNELS;
  for (std::size_t c = 0; c < PITCHED_CHANNELS; ++c) {
    if (!parts_.routes.open[c] || taken_[c]) continue;
    const double cost = borrow_cost(c, o, line);
    if (cost >= 0 && cost < best) {
      best = cost;
      chosen = c;
    }
  }
  if (chosen == PITCHED_CHANNELS) return false;
  put(chosen, k, homes()[chosen] != static_cast<std::int32_t>(line));
  return true;
}

// With --arpeggio, notes still without a place ride as 0xy on a note of the row below them on
// their line's channel (up to two per note, within 15 semitones and the driver's note table);
// `left` keeps those that found none.
void LinePlacer::ride_left(std::vector<std::size_t>& left) {
  std::size_t still = 0;
  for (const std::size_t k : left) {
    const PlacedNote& o = placed_[k];
    left[still++] = k;
    if (!automatic(lines_.of[k])) continue;
    const std::size_t mine = own_channel(lines_.of[k]);  // a line keeps to its channel here too
    for (std::size_t c = 0; c < PITCHED_CHANNELS; ++c) {
      if (!taken_[c] || !parts_.routes.open[c] || (mine != ANY && c != mine)) continue;
      VoiceNote& v = voices_.channels[c].back();
      const int low = static_cast<int>(row_pitch_[c]);
      const int step = o.pitch - low;
      const int highest = songfile::LAST_NOTE - songfile::midi_to_uge(low, channels_.shifts[c]);
      const int first = v.arpeggio >> 4;
      if (v.delay != 0 || step <= 0 || step > std::min(15, highest)) continue;
      if (v.arpeggio != 0 && (first != (v.arpeggio & 15) || step <= first)) continue;
      v.arpeggio =
          static_cast<std::uint8_t>(v.arpeggio == 0 ? step << 4 | step : first << 4 | step);
      v.arp_off = v.arp_off == 0 ? std::min(v.off, o.off) : std::min(v.arp_off, o.off);
      ++voices_.arpeggios;
      auto& tally = voices_.lines[lines_.of[k]];
      ++tally.kept[c];
      if (homes()[c] != static_cast<std::int32_t>(lines_.of[k])) ++tally.borrowed;
      --still;
      break;
    }
  }
  left.resize(still);
}

// Whether a held note that enters on `row` and sounds until `until` (or its own end) is heard as
// the held note carried on rather than a stray late onset: it sounds for a beat or more, and for
// at least as long as it was missed.
bool LinePlacer::worth_taking_up(const PlacedNote& o, std::size_t row, std::int64_t until) const {
  const std::int64_t at = timing_.row_ticks[row];
  const std::int64_t heard = std::min(o.off, until) - at;
  return heard >= beat_ticks(row) && heard >= at - o.on;
}

// The driver ticks of the beat from `row` (at the last row's speed past the song's end).
std::int64_t LinePlacer::beat_ticks(std::size_t row) const {
  const std::size_t rpb = static_cast<std::size_t>(timing_.rows_per_beat);
  if (row + rpb <= timing_.rows()) return timing_.row_ticks[row + rpb] - timing_.row_ticks[row];
  return timing_.rows_per_beat * timing_.speed(timing_.rows() - 1);
}

// A held note taken up on `c` that a note starting at `at` would cut within its first beat is
// not taken up after all: heard so briefly it would be a stray blip, not the held note.
void LinePlacer::retract_if_cut_short(std::size_t c, std::int64_t at) {
  const Sounding& s = sounding_[c];
  if (!s.late || voices_.channels[c].empty() || !voices_.channels[c].back().late) return;
  const VoiceNote& v = voices_.channels[c].back();
  if (at >= s.off || at - s.on >= beat_ticks(v.row)) return;
  auto& tally = voices_.lines[s.line];
  --tally.kept[c];
  --tally.late;
  if (s.borrowed) --tally.borrowed;
  ++voices_.dropped;
  voices_.channels[c].pop_back();
}

// Held notes (winds, strings, organs) that found no channel at their onset enter, on a row before
// `before`, where the note that kept them from a channel ends while they still sound: a chord the
// winds hold under the strings' short strokes is heard to its end once the strokes end, as an
// arranger would carry it. (A channel that was free at the onset and not taken then is not taken
// later either: that would be a late onset.) Those that can no longer be heard as held are
// dropped for good.
void LinePlacer::take_up_held(std::size_t before) {
  if (waiting_.empty()) return;
  while (take_up_one(before)) {
  }
  waiting_.erase(std::remove_if(waiting_.begin(), waiting_.end(),
                                [&](std::size_t k) {
                                  return !worth_taking_up(placed_[k], before, placed_[k].off);
                                }),
                 waiting_.end());
}

// The earliest of the waiting notes to enter: on the row a channel falls silent, a pitch
// class not sounding then first, then on its line's own channel; on Wave the lowest (it plays the
// bass), else the line that gives way last, its highest. False when none can enter before
// `before`.
bool LinePlacer::take_up_one(std::size_t before) {
  struct Choice {
    std::size_t row = 0, c = 0, i = 0;
    std::array<long, 4> rank{};
  };
  std::optional<Choice> best;
  for (std::size_t c = 0; c < PITCHED_CHANNELS; ++c) {
    if (!parts_.routes.open[c]) continue;
    const Sounding& s = sounding_[c];
    if (!s.used) continue;
    const RowTiming::Place silent = timing_.place_tick(s.off);
    std::size_t free_row = silent.row + (silent.delay > 0 ? 1 : 0);
    if (!voices_.channels[c].empty())
      free_row = std::max<std::size_t>(free_row, voices_.channels[c].back().row + 1);
    const std::int64_t until = own_line_returns(c);  // it takes the channel back
    for (std::size_t i = 0; i < waiting_.size(); ++i) {
      const PlacedNote& o = placed_[waiting_[i]];
      const std::size_t row = std::max(free_row, o.place.row + 1);
      // Only a channel whose note still sounded at the onset hands over to it.
      const bool handover = s.off > o.on + near_end_;
      if (!handover || row >= before || !channels_.ranges[c].holds(o.pitch) ||
          !worth_taking_up(o, row, until))
        continue;
      const std::int64_t at = timing_.row_ticks[row];
      bool unison = false, same_class = false;
      for (const Sounding& other : sounding_) {
        if (!other.used || other.off <= at) continue;
        unison = unison || other.pitch == o.pitch;
        same_class = same_class || other.pitch % 12 == o.pitch % 12;
      }
      if (unison) continue;  // heard already
      const std::size_t line = lines_.of[waiting_[i]];
      const bool wave = c == songfile::WAVE;
      const Choice here{row,
                        c,
                        i,
                        {same_class, own_channel(line) != c && own_channel(line) != ANY,
                         wave ? o.pitch : static_cast<long>(line), wave ? 0 : -o.pitch}};
      if (!best || std::tie(here.row, here.rank) < std::tie(best->row, best->rank)) best = here;
    }
  }
  if (!best) return false;
  enter_late(best->c, best->i, best->row);
  return true;
}

// The waiting note `waiting` enters on channel `c` at `row`, on the row's first tick: kept, and
// counted as taken up late (and borrowed, off its line's own channel).
void LinePlacer::enter_late(std::size_t c, std::size_t waiting, std::size_t row) {
  const std::size_t k = waiting_[waiting];
  const PlacedNote& o = placed_[k];
  VoiceNote v = o.voice();
  v.row = static_cast<std::uint32_t>(row);
  v.delay = 0;
  v.on = timing_.row_ticks[row];
  v.late = true;
  voices_.channels[c].push_back(v);
  const bool borrowed = homes()[c] != static_cast<std::int32_t>(lines_.of[k]);
  sounding_[c] = {v.on, o.off, true, borrowed, lines_.of[k], o.pitch, true};
  auto& tally = voices_.lines[lines_.of[k]];
  ++tally.kept[c];
  ++tally.late;
  if (borrowed) ++tally.borrowed;
  --voices_.dropped;
  waiting_.erase(waiting_.begin() + static_cast<std::ptrdiff_t>(waiting));
}

void LinePlacer::put(std::size_t c, std::size_t k, bool borrowed) {
  const PlacedNote& o = placed_[k];
  retract_if_cut_short(c, o.on);
  voices_.channels[c].push_back(o.voice());
  sounding_[c] = {o.on, o.off, true, borrowed, lines_.of[k], o.pitch};
  taken_[c] = true;
  row_pitch_[c] = static_cast<std::int16_t>(o.pitch);
  auto& tally = voices_.lines[lines_.of[k]];
  ++tally.kept[c];
  if (borrowed) ++tally.borrowed;
}

}  // namespace

Voices place_lines(const std::vector<PlacedNote>& placed, const Lines& lines, const Parts& parts,
                   const RowTiming& timing, const std::vector<std::size_t>& sections,
                   const PitchedChannels& channels, bool arpeggio) {
  Voices voices = LinePlacer(placed, lines, parts, timing, sections, channels, arpeggio).run();
  settle_wave_delays(voices.channels[songfile::WAVE], timing);
  return voices;
}

}  // namespace tessivar
