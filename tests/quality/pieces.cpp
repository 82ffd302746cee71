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
  return pieces;
}

}  // namespace quality
