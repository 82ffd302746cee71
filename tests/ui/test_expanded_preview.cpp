// The expanded preview: its own resizable window with rulers of a real file, zoom, the legend,
// and a click on the bar ruler that listens from there.
#include <QCheckBox>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QWheelEvent>
#include <algorithm>
#include <string>

#include "gui_support.h"
#include "support/midi_builder.h"
#include "ui/platform.h"
#include "ui/preview/expanded_preview.h"
#include "ui/preview/listener.h"
#include "ui/preview/piano_roll.h"

namespace tessivar {
namespace {

using testing::WindowTest;

// A real piece when the collection is there (TESSIVAR_MIDI_DIR); the seed corpus's chords
// otherwise.
QString real_piece() {
  // When the variable is unset, or the piece is not in that folder, the corpus file is used
  // instead.
  const QByteArray dir = qgetenv("TESSIVAR_MIDI_DIR");
  if (!dir.isEmpty()) {
    const QString file =
        QString::fromLocal8Bit(dir) + QStringLiteral("/tonejs__TheEntertainer.mid");
    if (QFileInfo(file).isFile()) return file;
  }
  return QStringLiteral(TESSIVAR_SOURCE_DIR "/fuzz/corpus/format1-tempo-and-chords.mid");
}

// The identity `at` makes seconds equal ticks, so with 4 ticks a beat: 4/4 bars are 16 apart (0,
// 16, 32), and the first bar's beats fall at 4, 8 and 12, three in all. 3/4 starts bars 12 apart,
// but 6/8 at 10 cuts bar 1 short; 6/8 bars hold six eighths of 2 ticks, so 10 + 12 = 22 and 34
// lies past 32, with quarter beats at 4 and 8 in bar 1. 2/2 has half-note beats of 8 ticks, so bar
// 1 has one beat, at 8.
TEST(BarLines, FollowTheSongsBarsEachTimeSignatureStartingABar) {
  // Four ticks a beat, a tick a second: 3/4 from the start, 6/8 from tick 10 (inside bar 1, which
  // it cuts short, as the song's sections and --until do), no meter given before the first means
  // 4/4.
  const auto at = [](double tick) { return tick; };
  const struct {
    const char* name;
    std::vector<Meter> meters;
    std::vector<double> bars;  // seconds of the bar lines
    int beats_in_first;
  } cases[] = {
      {"none: 4/4", {}, {0, 16, 32}, 3},
      {"3/4 then 6/8", {{0, 3, 4}, {10, 6, 8}}, {0, 10, 22}, 2},
      {"2/2", {{0, 2, 2}}, {0, 16, 32}, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<BarLine> lines = bar_lines(4, c.meters, 32.0, at);
    std::vector<double> bars;
    int beats_in_first = 0;
    for (const BarLine& line : lines) {
      // Bar lines are the lines with beat false; beat lines carry the number of the bar they fall
      // in.
      if (!line.beat) bars.push_back(line.seconds);
      if (line.beat && line.bar == 1) ++beats_in_first;
    }
    EXPECT_EQ(bars, c.bars);
    EXPECT_EQ(beats_in_first, c.beats_in_first);
    // Bars are numbered from 1, so the last line's bar equals the count of bar lines, a line at
    // the end (32) included.
    EXPECT_EQ(lines.back().bar, static_cast<int>(c.bars.size()));
  }
  // 6/8 beats are eighths: two ticks apart.
  const std::vector<BarLine> lines = bar_lines(4, {{0, 6, 8}}, 11.0, at);
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines[1].seconds, 2.0);
  // Zero ticks a beat yields no lines at all.
  EXPECT_TRUE(bar_lines(0, {}, 10.0, at).empty());
}

class Expanded : public WindowTest {
 protected:
  // Loads the piece, waits up to 10 s for the small preview, then opens the expanded window. Any
  // failure gives nullptr, which the tests assert against.
  ExpandedPreview* open_expanded() {
    QSignalSpy shown(window_.get(), &App::preview_shown);
    window_->open_midi_file(real_piece());
    if (!shown.wait(10000)) return nullptr;
    QTest::mouseClick(find<QPushButton>("expand"), Qt::LeftButton);
    auto* expanded = window_->findChild<ExpandedPreview*>(QStringLiteral("expanded_preview"));
    if (expanded == nullptr || !QTest::qWaitForWindowExposed(expanded)) return nullptr;
    // Lets the first layout and paint run before tests read sizes and spans.
    QApplication::processEvents();
    return expanded;
  }
};

TEST_F(Expanded, OpensAResizableWindowWithRulersOfTheFileAndALegend) {
  EXPECT_EQ(find<QPushButton>("expand")->accessibleName(), QStringLiteral("Expand preview"));
  ExpandedPreview* expanded = open_expanded();
  ASSERT_NE(expanded, nullptr);
  EXPECT_TRUE(expanded->isWindow());
  // Unequal minimum and maximum sizes mean the window can be resized; the resize below confirms
  // it.
  EXPECT_NE(expanded->minimumSize(), expanded->maximumSize());
  const QSize before = expanded->size();
  expanded->resize(before + QSize(200, 100));
  QApplication::processEvents();
  EXPECT_EQ(expanded->size(), before + QSize(200, 100));

  auto* roll = expanded->roll();
  // The expanded roll shows the same notes as the small preview named "preview".
  EXPECT_EQ(roll->notes().size(), find<PianoRoll>("preview")->notes().size());
  EXPECT_FALSE(roll->notes().empty());

  auto* pitches = expanded->findChild<PitchRuler*>();
  auto* bars = expanded->findChild<TimeRuler*>();
  // The rulers record their labels while painting, so they are repainted before being read.
  pitches->repaint();
  bars->repaint();
  EXPECT_TRUE(pitches->labelled_pitches().contains(QStringLiteral("C4")))
      << pitches->labelled_pitches().join(QLatin1Char(' ')).toStdString();
  ASSERT_GE(bars->labelled_bars().size(), 2u);
  EXPECT_EQ(bars->labelled_bars().front(), 1);
  EXPECT_EQ(bars->labelled_bars()[1], 2);

  // The legend names the four channels and the dropped notes, each beside its colour.
  for (const char* name : {"Pulse 1", "Pulse 2", "Wave", "Noise", "Dropped"}) {
    SCOPED_TRACE(name);
    // Each legend entry is a label named "legend_" plus its text.
    auto* label = expanded->findChild<QLabel*>(QStringLiteral("legend_") + QLatin1String(name));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), QLatin1String(name));
  }

  const struct {
    int pitch;
    const char* name;
  } names[] = {{60, "C4"}, {69, "A4"}, {42, "F#2"}, {0, "C-1"}, {127, "G9"}};
  for (const auto& n : names) EXPECT_EQ(PitchRuler::note_name(n.pitch), QLatin1String(n.name));
}

TEST_F(Expanded, ZoomChangesTheVisibleSpanInTimeAndPitch) {
  ExpandedPreview* expanded = open_expanded();
  ASSERT_NE(expanded, nullptr);
  auto* roll = expanded->roll();
  // The span is in seconds, from the roll's visible start to its end.
  const auto span = [roll] { return roll->visible_to() - roll->visible_from(); };
  const double wide = span();
  QTest::mouseClick(expanded->findChild<QPushButton*>(QStringLiteral("zoom_time_in")),
                    Qt::LeftButton);
  // One step in divides the span by 1.5. Two steps out then multiply it by 1.5 twice, leaving wide
  // × 1.5.
  EXPECT_NEAR(span(), wide / 1.5, 0.05);
  QTest::mouseClick(expanded->findChild<QPushButton*>(QStringLiteral("zoom_time_out")),
                    Qt::LeftButton);
  QTest::mouseClick(expanded->findChild<QPushButton*>(QStringLiteral("zoom_time_out")),
                    Qt::LeftButton);
  EXPECT_NEAR(span(), wide * 1.5, 0.05);

  // Ctrl with the wheel zooms time too; the wheel alone does not.
  const double before = span();
  const QPointF at(roll->viewport()->width() / 2.0, roll->viewport()->height() / 2.0);
  // An angle delta of 120 is one wheel notch, sent at the middle of the viewport.
  QWheelEvent ctrl(at, roll->viewport()->mapToGlobal(at), {}, QPoint(0, 120), Qt::NoButton,
                   Qt::ControlModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(roll->viewport(), &ctrl);
  // One Ctrl notch divides the span by 1.25, less than a button step.
  EXPECT_NEAR(span(), before / 1.25, 0.05);
  QWheelEvent plain(at, roll->viewport()->mapToGlobal(at), {}, QPoint(0, -120), Qt::NoButton,
                    Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(roll->viewport(), &plain);
  // The plain notch scrolls at most: the span is still before / 1.25.
  EXPECT_NEAR(span(), before / 1.25, 0.05);

  const double rows = roll->row_pixels();
  QTest::mouseClick(expanded->findChild<QPushButton*>(QStringLiteral("zoom_pitch_in")),
                    Qt::LeftButton);
  // Zooming pitch in makes each row 1.5 times taller.
  EXPECT_NEAR(roll->row_pixels(), rows * 1.5, 0.01);
  for (const char* name : {"zoom_time_in", "zoom_time_out", "zoom_pitch_in", "zoom_pitch_out"}) {
    EXPECT_FALSE(
        expanded->findChild<QPushButton*>(QLatin1String(name))->accessibleName().isEmpty());
  }
}

// A band and a piano piece, plain and arranged: the window opens with the lowest and highest
// notes and the first bar in view; Whole song shows the last bar, its numbers apart and no line
// through them; Escape closes it.
TEST_F(Expanded, OpensOnTheMusicShowsTheWholeSongAndClosesOnEscape) {
  // This test needs the collection's own files, so there is no fallback.
  const QByteArray dir = qgetenv("TESSIVAR_MIDI_DIR");
  if (dir.isEmpty()) GTEST_SKIP() << "TESSIVAR_MIDI_DIR is not set";
  const struct {
    const char* file;
    bool arranged;
  } cases[] = {{"tonejs__bach_846.mid", false},
               {"tonejs__bach_846.mid", true},
               {"tonejs__230_bpm_multitrack.mid", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.file) + (c.arranged ? " arranged" : " plain"));
    QSignalSpy shown(window_.get(), &App::preview_shown);
    find<QCheckBox>("v_arrange")->setChecked(c.arranged);
    window_->open_midi_file(QString::fromLocal8Bit(dir) + QLatin1Char('/') + QLatin1String(c.file));
    ASSERT_TRUE(shown.wait(10000));
    QTest::mouseClick(find<QPushButton>("expand"), Qt::LeftButton);
    auto* expanded = window_->findChild<ExpandedPreview*>(QStringLiteral("expanded_preview"));
    ASSERT_NE(expanded, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(expanded));
    QApplication::processEvents();
    PianoRoll* roll = expanded->roll();
    // Starting at the opposite ends lets the first non-drum note set both. Drums are left out,
    // since they sit in their own strip, checked separately.
    int low = 127;
    int high = 0;
    for (const RollNote& n : roll->notes()) {
      if (n.drum) continue;
      low = std::min(low, n.pitch);
      high = std::max(high, n.pitch);
    }
    const double view = roll->viewport()->height();
    // The highest pitch's row must start inside the view, and the lowest row's bottom and the drum
    // strip must end inside it.
    EXPECT_GE(roll->row_top(high), 0.0);
    EXPECT_LE(roll->row_top(low) + roll->row_height(), view);
    EXPECT_LE(roll->drum_top() + PianoRoll::DRUM_STRIP, view);
    EXPECT_LE(roll->visible_from(), 0.0);
    auto* bars = expanded->findChild<TimeRuler*>();
    bars->repaint();
    ASSERT_FALSE(bars->labelled_bars().empty());
    EXPECT_EQ(bars->labelled_bars().front(), 1);

    QTest::mouseClick(expanded->findChild<QPushButton*>(QStringLiteral("zoom_whole")),
                      Qt::LeftButton);
    EXPECT_LE(roll->visible_from(), 0.0);
    // Whole song spans from the start to the roll's duration, give or take 0.01 s.
    EXPECT_GE(roll->visible_to(), roll->duration() - 0.01);
    bars->repaint();
    int last_bar = 0;
    // last_bar is the number of the last bar line that starts before the song ends.
    for (const BarLine& line : bars->bars()) {
      if (!line.beat && line.seconds < roll->duration()) last_bar = line.bar;
    }
    const std::vector<int>& numbers = bars->labelled_bars();
    ASSERT_GE(numbers.size(), 2u);
    EXPECT_LT(numbers.size(), static_cast<std::size_t>(last_bar) + 1) << "fewer when crowded";
    // The gap between the first two labels, added to the last label, must reach the last bar. For
    // example, labels 1, 5, …, 41 with last bar 44 give 41 + 4 = 45.
    EXPECT_GE(numbers.back() + (numbers[1] - numbers[0]), last_bar) << "numbered to the end";
    double last_start = 0.0;
    for (const BarLine& line : bars->bars()) {
      if (!line.beat && line.bar == last_bar) last_start = line.seconds;
    }
    EXPECT_LE(roll->x_at(last_start), roll->viewport()->width()) << "the last bar in view";

    QTest::keyClick(expanded, Qt::Key_Escape);
    EXPECT_FALSE(expanded->isVisible());
  }
}

// Arranged, a song whose file is silent for two bars starts with the third: its bar ruler is
// numbered from 3 at the song's start, and the file's notes meet the song's (none drawn dropped).
TEST_F(Expanded, ASongThatStartsAfterSilentBarsIsNumberedFromItsFirstBar) {
  midi::File f(96);
  auto& track = f.track();
  // Two silent bars of four 96-tick beats come before the first note; the three notes after it
  // follow without gaps.
  track.note_on(2 * 4 * 96, 60, 100).note_off(96, 60);
  for (int pitch : {62, 64, 65}) track.note_on(0, pitch, 100).note_off(96, pitch);
  const QString file = path(QStringLiteral("late.mid"));
  f.write(platform::to_path(file));
  QSignalSpy shown(window_.get(), &App::preview_shown);
  find<QCheckBox>("v_arrange")->setChecked(true);
  window_->open_midi_file(file);
  ASSERT_TRUE(shown.wait(10000));
  QTest::mouseClick(find<QPushButton>("expand"), Qt::LeftButton);
  auto* expanded = window_->findChild<ExpandedPreview*>(QStringLiteral("expanded_preview"));
  ASSERT_NE(expanded, nullptr);
  const std::vector<BarLine>& bars = expanded->findChild<TimeRuler*>()->bars();
  ASSERT_FALSE(bars.empty());
  // The ruler starts at bar 3, and at 0 seconds: the song's time begins with its first note.
  EXPECT_EQ(bars.front().bar, 3);
  EXPECT_NEAR(bars.front().seconds, 0.0, 1e-6);
  int dropped = 0;
  // A negative channel marks a dropped note.
  for (const RollNote& n : expanded->roll()->notes()) dropped += n.channel < 0;
  EXPECT_EQ(dropped, 0);
  EXPECT_EQ(find<QLabel>("lbl_bars")->text(), QStringLiteral("3 bars"));
}

TEST_F(Expanded, AClickOnTheBarRulerListensFromThereWithThePlayheadInBothRolls) {
  ExpandedPreview* expanded = open_expanded();
  ASSERT_NE(expanded, nullptr);
  auto* bars = expanded->findChild<TimeRuler*>();
  // listen_from carries the time in seconds where listening should start.
  QSignalSpy asked(expanded, &ExpandedPreview::listen_from);
  const int x = bars->width() / 2;
  QTest::mouseClick(bars, Qt::LeftButton, {}, QPoint(x, bars->height() / 2));
  ASSERT_EQ(asked.size(), 1);
  const double from = asked.front().front().toDouble();
  // The time asked for is the roll's time under the clicked x. Being past 0.5 s shows it is not
  // simply the start.
  EXPECT_NEAR(from, expanded->roll()->seconds_at(x), 0.01);
  EXPECT_GT(from, 0.5);

  // The rest needs a sound output.
  if (!Listener().available()) GTEST_SKIP() << "no sound output (a null sink will do)";
  auto* listen = find<QPushButton>("listen");
  EXPECT_EQ(listen->accessibleName(), QStringLiteral("Stop"));
  // Waits up to 5 s for playback to reach the clicked time.
  QTRY_VERIFY_WITH_TIMEOUT(expanded->roll()->playhead() >= from, 5000);
  // Both rolls follow one playhead, within 0.2 s.
  EXPECT_NEAR(find<PianoRoll>("preview")->playhead(), expanded->roll()->playhead(), 0.2);
  QTest::mouseClick(listen, Qt::LeftButton);
  // Once stopped, the playhead is negative, so none is drawn.
  EXPECT_LT(expanded->roll()->playhead(), 0.0);
  EXPECT_EQ(listen->accessibleName(), QStringLiteral("Listen"));
}

}  // namespace
}  // namespace tessivar
