#include "arranged/arrange.h"

#include <utility>
#include <vector>

#include "arranged/cells.h"
#include "arranged/drums.h"
#include "arranged/instruments.h"
#include "arranged/loudness.h"
#include "arranged/parts.h"
#include "arranged/patterns.h"
#include "arranged/row_timing.h"
#include "arranged/summary.h"
#include "arranged/voices.h"
#include "base/error.h"

namespace tessivar {

Arrangement arrange(const Performance& performance, const ConversionSettings& cfg) {
  if (performance.notes.empty()) throw Error("No notes found in MIDI file.");
  const SoundChoices sound = sound_choices(cfg);  // an unknown name fails before any work
  const PitchedChannels channels = pitched_channels(cfg);

  // Each stage takes what the ones before it made.
  const Parts parts = split_parts(performance);
  const SongRows rows = plan_song_rows(performance, cfg.timer_tempo);
  const Voices voices =
      place_voices(performance, parts.pitched, rows.timing, channels, cfg.arpeggio);
  const std::vector<float> loudness = note_loudness(performance);
  const DrumHits drums = place_drums(performance, parts.drums, rows.timing, loudness);
  const Instruments instruments = choose_instruments(voices, drums, loudness, sound);
  const Cells cells = write_speeds(
      write_cells(performance, rows.timing, voices, drums, instruments, loudness, channels),
      rows.timing);
  PatternsAndOrders patterns = store_patterns(cells.columns);

  Arrangement result;
  result.report = arrangement_report(performance, parts, rows, voices, drums, cells, patterns);
  songfile::Module& module = result.module;
  module.name = cfg.song_name;
  module.artist = cfg.artist;
  module.comment = cfg.comment;
  module.waves[0] = sound.wave;
  module.duty_instruments = instruments.duty;
  module.wave_instruments = instruments.wave;
  module.noise_instruments = instruments.noise;
  module.timer_tempo = rows.timing.clock.timer;
  module.timer_divider = rows.timing.clock.timer ? rows.timing.clock.divider : 1;
  module.ticks_per_row = cells.start_speed;
  module.patterns = std::move(patterns.patterns);
  module.orders = std::move(patterns.orders);
  return result;
}

}  // namespace tessivar
