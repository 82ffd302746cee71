#include "arranged/arrange.h"

#include <utility>
#include <vector>

#include "arranged/cells.h"
#include "arranged/drums.h"
#include "arranged/instruments.h"
#include "arranged/loudness.h"
#include "arranged/parts.h"
#include "arranged/patterns.h"
#include "arranged/pitch_moves.h"
#include "arranged/row_timing.h"
#include "arranged/summary.h"
#include "arranged/voices.h"
#include "base/error.h"

namespace tessivar {

namespace {

// The song: the texts and wave from the settings, the stages' instruments, clock and patterns.
songfile::Module song_module(const ConversionSettings& cfg, const SoundChoices& sound,
                             const Instruments& instruments, const RowTiming& timing,
                             const Cells& cells, PatternsAndOrders patterns) {
  songfile::Module module;
  module.name = cfg.song_name;
  module.artist = cfg.artist;
  module.comment = cfg.comment;
  module.waves[0] = sound.wave;
  module.duty_instruments = instruments.duty;
  module.wave_instruments = instruments.wave;
  module.noise_instruments = instruments.noise;
  module.timer_tempo = timing.clock.timer;
  module.timer_divider = timing.clock.timer ? timing.clock.divider : 1;
  module.ticks_per_row = cells.start_speed;
  module.patterns = std::move(patterns.patterns);
  module.orders = std::move(patterns.orders);
  return module;
}

}  // namespace

Arrangement arrange(const Performance& performance, const ConversionSettings& cfg) {
  if (performance.notes.empty()) throw Error("No notes found in MIDI file.");
  const SoundChoices sound = sound_choices(cfg);  // an unknown name fails before any work
  const PitchedChannels channels = pitched_channels(cfg);

  // Each stage takes what the ones before it made.
  const BendMap bends(performance);
  const SoundingNotes sounding = sounding_notes(performance, bends);
  const Performance& heard = sounding.of(performance);
  const Parts parts = split_parts(heard);
  const SongRows rows = plan_song_rows(heard, cfg.timer_tempo, cfg.steady_tempo, cfg.gbstudio);
  const Voices voices = place_voices(heard, parts.pitched, rows.timing, channels, cfg.arpeggio);
  const std::vector<float> loudness = note_loudness(heard, cfg.normalise);
  const DrumHits drums = place_drums(heard, parts.drums, rows.timing, loudness);
  const Instruments instruments = choose_instruments(voices, drums, loudness, sound);
  Cells cells = write_cells(heard, rows.timing, voices, drums, instruments, loudness, channels);
  const PitchMoves moves = write_pitch_moves(cells.columns, voices.channels, performance,
                                             heard.notes, rows.timing, bends, channels.shifts);
  cells = write_speeds(std::move(cells), rows.timing);
  PatternsAndOrders patterns = store_patterns(cells.columns);

  Arrangement result;
  result.report = arrangement_report(heard, parts, rows, voices, drums, cells, patterns);
  ConversionReport& report = result.report;
  report.bends_struck = sounding.bends_struck;
  report.bend_moves = moves.bends;
  report.bends_dropped = moves.bends_dropped;
  report.vibrato_rows = moves.vibrato_rows;
  report.pedal_holds = sounding.pedal_holds;
  result.module = song_module(cfg, sound, instruments, rows.timing, cells, std::move(patterns));
  return result;
}

}  // namespace tessivar
