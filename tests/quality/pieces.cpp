#include "quality/pieces.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <random>

#include "support/midi_builder.h"

namespace quality {

namespace {

// Notes by absolute tick, written to a track as sorted events.
struct Score {
  struct Event {
    std::int64_t tick;
    int order;  // offs before ons at one tick
    int status;
    int data1;
    int data2;
  };
  std::vector<Event> events;

  void note(std::int64_t start, std::int64_t length, int pitch, int velocity = 100,
            int channel = 0) {
    events.push_back({start, 1, 0x90 | channel, pitch, velocity});
    events.push_back({start + std::max<std::int64_t>(1, length), 0, 0x80 | channel, pitch, 0});
  }
  void tempo(std::int64_t tick, double bpm) {
    events.push_back({tick, -1, -1, static_cast<int>(60e6 / bpm), 0});
  }
  void control(std::int64_t tick, int channel, int controller, int value) {
    events.push_back({tick, 0, 0xB0 | channel, controller, value});
  }
  // `semitones` of a bend range of `range` (as the file sets it), before any note at the tick.
  void bend(std::int64_t tick, int channel, double semitones, double range = 2) {
    const int value =
        std::clamp(8192 + static_cast<int>(std::lround(semitones / range * 8192)), 0, 16383);
    events.push_back({tick, 0, 0xE0 | channel, value & 0x7F, value >> 7});
  }
  // RPN 0, the bend range, in whole semitones.
  void bend_range(std::int64_t tick, int channel, int semitones) {
    control(tick, channel, 101, 0);
    control(tick, channel, 100, 0);
    control(tick, channel, 6, semitones);
    control(tick, channel, 38, 0);
  }
  void write(midi::Track& track) {
    std::stable_sort(events.begin(), events.end(), [](const Event& a, const Event& b) {
      return a.tick != b.tick ? a.tick < b.tick : a.order < b.order;
    });
    std::int64_t now = 0;
    for (const Event& e : events) {
      const auto delta = static_cast<std::uint32_t>(e.tick - now);
      now = e.tick;
      if (e.status < 0) {
        track.tempo(delta, static_cast<std::uint32_t>(e.data1));
      } else {
        track.message(delta, e.status, {e.data1, e.data2});
      }
    }
  }
};

std::string single(int tpb, Score& s) {
  midi::File f(tpb, 0);
  s.write(f.track());
  return f.bytes();
}

const int SCALE[] = {0, 2, 4, 5, 7, 9, 11, 12, 14, 16};

}  // namespace

std::vector<std::pair<std::string, std::string>> generated_pieces() {
  std::vector<std::pair<std::string, std::string>> pieces;
  std::mt19937 random(7);

  {  // A drum groove under a bass line and a melody, 120 BPM.
    Score s;
    const int q = 96;
    s.tempo(0, 120);
    for (int bar = 0; bar < 8; ++bar) {
      const int b = bar * 4 * q;
      if (bar % 4 == 0) s.note(b, q / 4, 49, 110, 9);
      for (int beat = 0; beat < 4; ++beat) {
        s.note(b + beat * q, q / 4, beat % 2 == 0 ? 36 : 38, beat % 2 == 0 ? 120 : 100, 9);
        s.note(b + beat * q, q / 8, 42, 70, 9);
        s.note(b + beat * q + q / 2, q / 8, beat == 3 ? 46 : 42, 60, 9);
        s.note(b + beat * q, q / 2, 36 + SCALE[(bar + beat) % 5], 100, 1);
        if (beat % 2 == 1) s.note(b + beat * q + q * 3 / 4, q / 4, 36, 90, 9);
      }
      for (int e = 0; e < 8; ++e)
        s.note(b + e * q / 2, q / 2 - 8, 72 + SCALE[(bar * 3 + e) % 8], 90);
    }
    pieces.emplace_back("groove", single(q, s));
  }
  {  // Triplets: eighth-note triplets over quarter notes, 100 BPM.
    Score s;
    const int q = 120;
    s.tempo(0, 100);
    for (int beat = 0; beat < 32; ++beat) {
      s.note(beat * q, q - 10, 48 + SCALE[beat % 4]);
      for (int t = 0; t < 3; ++t)
        s.note(beat * q + t * q / 3, q / 3 - 5, 67 + SCALE[(beat + t) % 7], 90);
    }
    pieces.emplace_back("triplets", single(q, s));
  }
  {  // Swing: eighths as two thirds and one third, 140 BPM, with a walking bass.
    Score s;
    const int q = 96;
    s.tempo(0, 140);
    for (int beat = 0; beat < 32; ++beat) {
      s.note(beat * q, q * 2 / 3 - 4, 72 + SCALE[beat % 6], 100);
      s.note(beat * q + q * 2 / 3, q / 3 - 4, 74 + SCALE[beat % 5], 80);
      s.note(beat * q, q - 6, 40 + SCALE[beat % 8], 100, 1);
      if (beat % 2 == 1) s.note(beat * q, q / 4, 38, 100, 9);
      s.note(beat * q, q / 8, 42, 70, 9);
      s.note(beat * q + q * 2 / 3, q / 8, 42, 60, 9);
    }
    pieces.emplace_back("swing", single(q, s));
  }
  {  // Tempo changes every beat and a ritardando: rubato.
    Score s;
    const int q = 480;
    for (int beat = 0; beat < 40; ++beat) {
      const double bpm = beat < 30 ? 90 + 30 * std::sin(beat * 0.7) : 90 - 4 * (beat - 30);
      s.tempo(beat * q, bpm);
      s.note(beat * q, q / 2, 60 + SCALE[beat % 8]);
      s.note(beat * q + q / 2, q / 2, 62 + SCALE[(beat + 2) % 8], 80);
      s.note(beat * q, q, 43 + SCALE[beat % 5], 90);
    }
    pieces.emplace_back("rubato", single(q, s));
  }
  {  // Unquantised: a played performance, onsets off by up to 20 ms, velocities that vary.
    Score s;
    const int q = 480;  // 120 BPM: a tick is about 1 ms
    std::uniform_int_distribution<int> jitter(-20, 20), velocity(50, 120);
    for (int e = 0; e < 96; ++e) {
      const std::int64_t start = std::max(0, e * q / 2 + jitter(random));
      s.note(start, q / 2 - 40 + jitter(random), 64 + SCALE[(e * 5) % 10], velocity(random));
      if (e % 2 == 0) {
        s.note(std::max(0, e * q / 2 + jitter(random)), q - 60, 45 + SCALE[(e / 2) % 6],
               velocity(random));
      }
      if (e % 4 == 1)
        s.note(std::max(0, e * q / 2 + jitter(random)), q, 57 + SCALE[e % 4], velocity(random));
    }
    pieces.emplace_back("unquantised", single(q, s));
  }
  {  // Pedal notes: a bass held four bars while two lines move above it.
    Score s;
    const int q = 96;
    s.tempo(0, 110);
    for (int bar = 0; bar < 8; ++bar) {
      if (bar % 4 == 0) s.note(bar * 4 * q, 16 * q, 36 + (bar / 4) * 5, 100);
      for (int e = 0; e < 8; ++e) {
        s.note(bar * 4 * q + e * q / 2, q / 2, 72 + SCALE[(bar + e) % 8], 90);
        if (e % 2 == 0) s.note(bar * 4 * q + e * q / 2, q, 60 + SCALE[(bar + e) % 5], 80);
      }
    }
    pieces.emplace_back("pedal", single(q, s));
  }
  {  // Dense chords: five notes every half beat, with channel volume and expression changes.
    Score s;
    const int q = 96;
    s.tempo(0, 96);
    for (int h = 0; h < 48; ++h) {
      const int root = 48 + SCALE[h % 6];
      if (h % 8 == 0) s.control(h * q / 2, 0, 7, 60 + (h % 3) * 30);
      if (h % 4 == 2) s.control(h * q / 2, 0, 11, 70 + (h % 5) * 10);
      for (const int step : {0, 4, 7, 12, 16}) s.note(h * q / 2, q / 2, root + step, 70 + step * 2);
    }
    pieces.emplace_back("chords", single(q, s));
  }
  {  // Fast runs: thirty-second notes at 100 BPM over a bass.
    Score s;
    const int q = 96;
    s.tempo(0, 100);
    for (int n = 0; n < 128; ++n) s.note(n * q / 8, q / 8, 72 + SCALE[n % 10], 90);
    for (int beat = 0; beat < 16; ++beat) s.note(beat * q, q, 41 + SCALE[beat % 4], 100);
    pieces.emplace_back("runs", single(q, s));
  }
  {  // Bends: notes struck under a bend of +-2 and +-12 semitones, jumps during notes, and a
     // slow glide up a fifth; a bass line without bends on its own channel.
    Score s;
    const int q = 96;
    s.tempo(0, 100);
    for (int beat = 0; beat < 32; beat += 2)
      s.note(beat * q, 2 * q - 8, 43 + SCALE[beat % 5], 90, 1);
    std::int64_t t = 0;
    for (const double b : {2.0, -2.0, 1.0, -1.0}) {  // struck under the default range of 2
      s.bend(t, 0, b);
      s.note(t, q - 8, 67, 100);
      t += q;
    }
    s.bend(t, 0, 0);
    s.note(t, 2 * q - 8, 69, 100);  // jumps up a tone and back within the note
    s.bend(t + q / 2, 0, 2);
    s.bend(t + q, 0, 0);
    t += 2 * q;
    s.bend_range(t, 0, 12);
    for (const double b : {12.0, -12.0, 7.0, -5.0}) {  // struck under a range of 12
      s.bend(t, 0, b, 12);
      s.note(t, q - 8, 72, 100);
      t += q;
    }
    s.bend(t, 0, 0, 12);
    s.note(t, 2 * q - 8, 64, 100);  // jumps an octave down within the note
    s.bend(t + q, 0, -12, 12);
    t += 2 * q;
    s.bend(t, 0, 0, 12);
    s.note(t, 4 * q - 8, 60, 100);  // glides up a fifth over three beats
    for (int k = 1; k <= 48; ++k) s.bend(t + k * q / 16, 0, 7.0 * k / 48, 12);
    t += 4 * q;
    s.bend(t, 0, 0, 12);
    for (int e = 0; e < 8; ++e) s.note(t + e * q / 2, q / 2 - 4, 72 + SCALE[e], 90);
    pieces.emplace_back("bends", single(q, s));
  }
  {  // The sustain pedal: broken chords of short notes held by the pedal through each bar, a
     // bass held by sostenuto under staccato chords, a melody line over it all.
    Score s;
    const int q = 120;
    s.tempo(0, 72);
    for (int bar = 0; bar < 6; ++bar) {
      const int b = bar * 4 * q;
      const int root = 48 + SCALE[(bar * 3) % 6];
      s.control(b + 10, 0, 64, 127);
      s.control(b + 4 * q - 10, 0, 64, 0);
      for (int e = 0; e < 8; ++e)
        s.note(b + e * q / 2, q / 4, root + (e % 4) * 4 + (e / 4) * 12, 70);
      s.note(b, q / 3, root - 12, 90);
      s.note(b + 2 * q, 2 * q - 10, 76 + SCALE[bar % 5], 100, 1);
    }
    const int b = 6 * 4 * q;  // sostenuto: the bass is down when it is pressed, the chords are not
    s.note(b, q / 2, 36, 100);
    s.control(b + q / 4, 0, 66, 127);
    for (int beat = 1; beat < 8; ++beat) s.note(b + beat * q, q / 4, 60 + SCALE[beat % 4], 80);
    s.control(b + 8 * q, 0, 66, 0);
    pieces.emplace_back("sustain", single(q, s));
  }
  {  // Quiet: pianissimo velocities under a low channel volume.
    Score s;
    const int q = 96;
    s.tempo(0, 90);
    s.control(0, 0, 7, 70);
    s.control(0, 1, 7, 70);
    for (int e = 0; e < 32; ++e) {
      s.note(e * q / 2, q / 2 - 6, 72 + SCALE[e % 8], 20 + (e * 7) % 26);
      if (e % 2 == 0) s.note(e * q / 2, q - 8, 48 + SCALE[(e / 2) % 5], 30, 1);
    }
    pieces.emplace_back("quiet", single(q, s));
  }
  {  // Every General MIDI drum, 35 to 81, one after another, then under a backbeat.
    Score s;
    const int q = 96;
    s.tempo(0, 120);
    for (int key = 35; key <= 81; ++key) s.note((key - 35) * q / 2, q / 4, key, 100, 9);
    for (int key = 35; key <= 81; ++key) {
      const int at = (47 + key - 35) * q / 2;
      s.note(at, q / 4, key, 100, 9);
      if (key % 2 == 0) s.note(at, q / 4, 36, 110, 9);
    }
    pieces.emplace_back("gm_drums", single(q, s));
  }
  {  // A band in four tracks, 110 BPM: a lead vocal in phrases, an organ's held chords on every
     // beat, a bass and a kit. The lead rests at each phrase's end while the chords go on.
    const int q = 96;
    Score lead, organ, bass, kit;
    lead.tempo(0, 110);
    for (int bar = 0; bar < 16; ++bar) {
      const int b = bar * 4 * q;
      const int root = SCALE[(bar * 3) % 5];
      for (int beat = 0; beat < 4; ++beat) {
        const int at = b + beat * q;
        for (const int third : {0, 4, 7}) organ.note(at, q - 4, 60 + root + third, 70, 1);
        bass.note(at, q / 2, 36 + root, 100, 2);
        kit.note(at, q / 4, beat % 2 == 0 ? 36 : 38, 110, 9);
        kit.note(at + q / 2, q / 8, 42, 70, 9);
      }
      // Seven eighths a bar, the last bar of every phrase of two shorter still.
      for (int e = 0; e < (bar % 2 == 1 ? 5 : 7); ++e)
        lead.note(b + e * q / 2, q / 2 - 6, 74 + SCALE[(bar * 5 + e * 3) % 8], 100, 0);
    }
    midi::File f(q);
    lead.write(f.track().name(0, "Lead Vocal").program(0, 53, 0));
    organ.write(f.track().name(0, "Organ").program(0, 16, 1));
    bass.write(f.track().name(0, "Bass").program(0, 33, 2));
    kit.write(f.track().name(0, "Drums"));
    pieces.emplace_back("band", f.bytes());
  }
  return pieces;
}

}  // namespace quality
