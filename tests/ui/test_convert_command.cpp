// The Convert command driven through the real window: its checks and their order, the settings
// it reads, the file it writes, and how it reports success and failure.
#include <QCheckBox>
#include <QComboBox>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QSet>
#include <QUrl>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <vector>

#include "base/error.h"
#include "conversion/conversion.h"
#include "gui_support.h"
#include "settings/fields.h"
#include "support/midi_builder.h"
#include "ui/platform.h"

namespace tessivar {
namespace {

using testing::contents;
using testing::ModalCloser;
using testing::WindowTest;
using testing::write_file;

// Keeps the status line's text at each of its paints.
class PaintRecorder : public QObject {
 public:
  // Installs itself on the label at construction. Each Paint event then appends the text the label
  // held at that moment, which shows what was drawn and not only what was set.
  explicit PaintRecorder(QLabel* label) : label_(label) { label->installEventFilter(this); }
  QStringList painted;

 protected:
  // Returns false so that the label still paints normally.
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) painted << label_->text();
    return false;
  }

 private:
  QLabel* label_;
};

// The message read_int gives for `text`, as the Input Error dialog must show it.
QString reading_failure(const char* text) {
  // Takes the message from read_int's Error for the same text, so the expected dialog follows the
  // parser's wording. Text that parses gives a marker that no dialog shows, so the test fails
  // visibly.
  try {
    read_int(text);
  } catch (const Error& e) {
    return QString::fromUtf8(e.what());
  }
  return QStringLiteral("(read without failure)");
}

// The song name as the file holds it: a length byte at offset 4, then the text.
QByteArray song_name_in(const QByteArray& song) {
  // Fewer than 5 bytes gives a marker instead of reading past the end. For example, "My Song" is
  // stored as the length 7 at byte 4, followed by the seven bytes from offset 5.
  if (song.size() < 5) return "(file too short)";
  return song.mid(5, static_cast<unsigned char>(song[4]));
}

// Accepts 63718 bytes plus one or more whole 4384-byte blocks. For example, 63718 + 2 × 4384 =
// 72486 passes. 63718 alone fails, and 63718 + 100 fails.
bool well_formed_size(qint64 size) {
  return size >= 63718 + 4384 && (size - 63718) % 4384 == 0;
}

class ConvertCommand : public WindowTest {
 protected:
  // A small song: three notes, one for each of Pulse 1, Pulse 2 and Wave.
  QString write_song_midi(const QString& name) {
    // Three notes play one after another on a single track. Each starts when the previous one ends
    // and lasts 96 ticks.
    midi::File f(96);
    f.track()
        .note_on(0, 72, 100)
        .note_off(96, 72)
        .note_on(0, 60, 100)
        .note_off(96, 60)
        .note_on(0, 40, 100)
        .note_off(96, 40);
    return write_midi(name, f);
  }

  // Writes into the fixture's temporary folder through platform::to_path and returns the path that
  // was written.
  QString write_midi(const QString& name, const midi::File& f) {
    const QString file = path(name);
    f.write(platform::to_path(file));
    return file;
  }

  void press_convert() { QTest::mouseClick(find<QPushButton>("run"), Qt::LeftButton); }
  QString status() const { return find<QLabel>("v_status")->text(); }
  // Joins a file name to the fixture's output folder, which the window writes to.
  QString out_file(const QString& name) const { return QDir(out_dir()).filePath(name); }

  // The dialogs shown so far, as "title | text".
  QStringList shown() const {
    // Built from the boxes the fixture recorded, in the order they were opened.
    QStringList list;
    for (const auto& box : boxes_.boxes) list << box.title + QStringLiteral(" | ") + box.text;
    return list;
  }
};

// Each case shows which check fires first when several fields are wrong. An empty path wins over a
// bad threshold. The threshold comparison wins over an unreadable ticks value. Pulse 2's bad text
// wins over the ticks field's. "65.9" is read as 65, which equals Pulse 2 and so fails the
// comparison.
TEST_F(ConvertCommand, ChecksStopTheCommandBeforeTheOutputFolderIsMade) {
  const QString song = write_song_midi(QStringLiteral("song.mid"));
  const QString valid_file = QStringLiteral("Error | Please select a valid MIDI file.");
  const QString thresholds =
      QStringLiteral("Error | Pulse 2 threshold must be lower than Pulse 1 threshold.");
  const QString input = QStringLiteral("Input Error | ");
  const struct {
    const char* name;
    std::vector<std::pair<QString, QString>> fields;
    QString dialog;
  } cases[] = {
      {"empty path, letter in a threshold", {{"midi_path", ""}, {"v_p1thr", "x"}}, valid_file},
      {"path of blanks", {{"midi_path", " \t\n"}}, valid_file},
      {"a folder", {{"midi_path", temp_dir_.path()}}, valid_file},
      {"a missing file", {{"midi_path", path(QStringLiteral("gone.mid"))}}, valid_file},
      {"equal thresholds, letter in ticks / row",
       {{"midi_path", song}, {"v_p1thr", "60"}, {"v_p2thr", "60"}, {"v_tpr", "x"}},
       thresholds},
      {"pulse 2 above pulse 1",
       {{"midi_path", song}, {"v_p1thr", "50"}, {"v_p2thr", "70"}},
       thresholds},
      {"65.9 read as 65",
       {{"midi_path", song}, {"v_p1thr", "65.9"}, {"v_p2thr", "65"}},
       thresholds},
      {"letter in pulse 1 threshold",
       {{"midi_path", song}, {"v_p1thr", "x"}},
       input + reading_failure("x")},
      {"letter in pulse 2 threshold, letter in ticks / row",
       {{"midi_path", song}, {"v_p2thr", "y"}, {"v_tpr", "z"}},
       input + reading_failure("y")},
      {"empty ticks / row", {{"midi_path", song}, {"v_tpr", ""}}, input + reading_failure("")},
      {"letter in the last integer field",
       {{"midi_path", song}, {"v_p2vol", "loud"}},
       input + reading_failure("loud")},
  };
  // Each case opens a fresh window and clears the recorded boxes. It must end with one critical
  // box with one button, the status still "Ready.", and no output folder created.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    open_window({out_dir(), path(QStringLiteral("missing.ico"))});
    boxes_.boxes.clear();
    for (const auto& [field, text] : c.fields) set_text(field, text);

    press_convert();

    EXPECT_EQ(shown(), QStringList{c.dialog});
    ASSERT_EQ(boxes_.boxes.size(), 1u);
    EXPECT_EQ(boxes_.boxes[0].icon, QMessageBox::Critical);
    EXPECT_EQ(boxes_.boxes[0].buttons, 1);
    EXPECT_EQ(status(), QStringLiteral("Ready."));
    EXPECT_FALSE(QFileInfo::exists(out_dir()));
  }
}

// The recorder must see "Converting…" painted before the save. The saved status shows the path
// relative to the program's folder. The file must carry the default song name.
TEST_F(ConvertCommand, WritesTheSongAndShowsWhereAfterShowingConverting) {
  const QString song = write_song_midi(QStringLiteral("song.mid"));
  set_text("midi_path", song);
  PaintRecorder recorder(find<QLabel>("v_status"));

  press_convert();

  EXPECT_EQ(shown(), QStringList());
  EXPECT_EQ(status(), QStringLiteral("Saved  →  output/song.uge"));
  // Drawn before the conversion started, not merely set.
  EXPECT_TRUE(recorder.painted.contains(QStringLiteral("Converting…")))
      << recorder.painted.join(", ").toStdString();
  const QByteArray written = contents(out_file(QStringLiteral("song.uge")));
  EXPECT_TRUE(well_formed_size(written.size())) << written.size();
  EXPECT_EQ(song_name_in(written), QByteArray("My Song"));
}

// Arranged, the speed and the thresholds are the arrangement's: what is left in their disabled
// fields can neither be fixed nor stop the conversion.
TEST_F(ConvertCommand, ArrangedIgnoresTheFieldsItDisables) {
  // With arranging on, Pulse 2 set above Pulse 1 and a letter in ticks per row must raise no
  // dialog and still save.
  const QString song = write_song_midi(QStringLiteral("song.mid"));
  set_text("midi_path", song);
  set_text("v_p1thr", QStringLiteral("50"));
  set_text("v_p2thr", QStringLiteral("70"));
  set_text("v_tpr", QStringLiteral("x"));
  find<QCheckBox>("v_arrange")->setChecked(true);

  press_convert();

  EXPECT_EQ(shown(), QStringList());
  EXPECT_EQ(status(), QStringLiteral("Saved  →  output/song.uge"));
  const QByteArray written = contents(out_file(QStringLiteral("song.uge")));
  ASSERT_GT(written.size(), 63718);
  EXPECT_EQ(written.left(4), QByteArray("\x06\0\0\0", 4));
}

// The arranged options reach the conversion: the song is the one the core makes with them.
TEST_F(ConvertCommand, ArrangedOptionsGiveTheCoresSongForThem) {
  // Four chords of five notes, each chord a semitone above the last. Only the lowest note's
  // note-off carries the 96-tick delta, so all five notes end together.
  midi::File f(96);
  auto& track = f.track().tempo(0, 600000);
  for (int chord = 0; chord < 4; ++chord) {
    for (int pitch : {60, 64, 67, 71, 74}) track.note_on(0, pitch + chord, 90);
    for (int pitch : {60, 64, 67, 71, 74}) track.note_off(pitch == 60 ? 96 : 0, pitch + chord);
  }
  const QString song = write_midi(QStringLiteral("chords.mid"), f);
  set_text("midi_path", song);
  find<QCheckBox>("v_arrange")->setChecked(true);
  const struct {
    int tempo;
    int engine;
    bool arpeggio;
    bool normalise;
    bool once;
    const char* octave;  // of Pulse 1, from the written pitch
  } cases[] = {{TEMPO_EXACT, ENGINE_HUGEDRIVER, false, true, false, "0"},
               {TEMPO_TIMER, ENGINE_HUGEDRIVER, false, true, false, "0"},
               {TEMPO_STEADY, ENGINE_HUGEDRIVER, false, true, false, "0"},
               {TEMPO_EXACT, ENGINE_GBSTUDIO, false, true, false, "0"},
               {TEMPO_EXACT, ENGINE_HUGEDRIVER, true, true, false, "0"},
               {TEMPO_EXACT, ENGINE_HUGEDRIVER, false, false, false, "0"},
               {TEMPO_EXACT, ENGINE_HUGEDRIVER, false, true, true, "0"},
               {TEMPO_EXACT, ENGINE_HUGEDRIVER, false, true, false, "1"}};
  // Holds each written song. The final size check shows that every one of the eight cases gives
  // different bytes, so each option reaches the conversion.
  QSet<QByteArray> songs;
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << "tempo " << c.tempo << ", engine " << c.engine << ", arpeggio " << c.arpeggio
                 << ", normalise " << c.normalise << ", once " << c.once << ", octave "
                 << c.octave);
    find<QComboBox>("v_tempo")->setCurrentIndex(c.tempo);
    find<QComboBox>("v_engine")->setCurrentIndex(c.engine);
    find<QCheckBox>("v_arpeggio")->setChecked(c.arpeggio);
    find<QCheckBox>("v_normalise")->setChecked(c.normalise);
    find<QCheckBox>("v_once")->setChecked(c.once);
    set_text("v_p1oct", QLatin1String(c.octave));
    // Remembers how many boxes were already shown, so that only the boxes from this press are
    // checked.
    const int before = static_cast<int>(shown().size());
    press_convert();
    const QStringList messages = shown().mid(before);
    // Timer mode must give exactly one warning. The other modes must give none.
    if (c.tempo == TEMPO_TIMER) {
      // The exported song does not carry the timer: the warning gives what the game programs.
      ASSERT_EQ(messages.size(), 1);
      EXPECT_TRUE(messages[0].contains(QStringLiteral("timed on the timer at")))
          << messages[0].toStdString();
    } else {
      ASSERT_EQ(messages, QStringList());
    }
    // Builds the settings the window should pass for this case, then compares the written file
    // byte for byte with the module that convert_midi makes from them.
    ConversionSettings cfg;
    cfg.arrange = true;
    cfg.tempo = c.tempo == TEMPO_TIMER    ? TempoMode::timer
                : c.tempo == TEMPO_STEADY ? TempoMode::steady
                                          : TempoMode::exact;
    cfg.engine = c.engine == ENGINE_GBSTUDIO ? Engine::gbstudio : Engine::hugedriver;
    cfg.arpeggio = c.arpeggio;
    cfg.normalise = c.normalise;
    cfg.once = c.once;
    cfg.arranged_p1_octave = std::stoi(c.octave);
    const songfile::Bytes expected =
        songfile::module_bytes(convert_midi(platform::to_path(song), cfg).module);
    const QByteArray written = contents(out_file(QStringLiteral("chords.uge")));
    EXPECT_TRUE(written == QByteArray(reinterpret_cast<const char*>(expected.data()),
                                      static_cast<qsizetype>(expected.size())));
    songs.insert(written);
  }
  EXPECT_EQ(songs.size(), std::size(cases)) << "each option changes the song";
}

// An empty name is written as "untitled". Blanks are written as typed, not trimmed.
TEST_F(ConvertCommand, WritesTheNameFieldAsTypedOrUntitledWhenEmpty) {
  const QString song = write_song_midi(QStringLiteral("song.mid"));
  const struct {
    const char* typed;
    const char* written;
  } cases[] = {{"", "untitled"}, {"   ", "   "}, {"Tune 7", "Tune 7"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("\"") + c.typed + "\"");
    set_text("midi_path", song);
    set_text("v_name", QLatin1String(c.typed));
    press_convert();
    EXPECT_EQ(shown(), QStringList());
    EXPECT_EQ(song_name_in(contents(out_file(QStringLiteral("song.uge")))), QByteArray(c.written));
  }
}

// Only the last suffix is removed, so "archive.mid.bak" gives "archive.mid" and ".mid" stays
// whole. White space around the path is ignored for reading, but the field keeps the text that was
// typed.
TEST_F(ConvertCommand, NamesTheOutputAfterTheTrimmedPathsBaseName) {
  const struct {
    const char* file;
    const char* around;  // white space typed around the path
    const char* output;
  } cases[] = {
      {"archive.mid.bak", "", "archive.mid.uge"},
      {"My Tune.midi", "", "My Tune.uge"},
      {".mid", "", ".mid.uge"},
      {"spaced.mid", " \t\n", "spaced.uge"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const QString around = QLatin1String(c.around);
    const QString typed = around + write_song_midi(QLatin1String(c.file)) + around;
    set_text("midi_path", typed);

    press_convert();

    EXPECT_EQ(shown(), QStringList());
    EXPECT_EQ(status(), QStringLiteral("Saved  →  output/") + QLatin1String(c.output));
    EXPECT_TRUE(well_formed_size(QFileInfo(out_file(QLatin1String(c.output))).size()));
    EXPECT_EQ(text_of("midi_path"), typed);  // the field keeps what was typed
  }
}

// Every case fails in the conversion. The unended file has two note-ons with no note-offs, so no
// note is found. A volume of 300 is read but refused. A folder takes the output name.
TEST_F(ConvertCommand, FailureShowsTheDialogThenTheStatusAndKeepsEarlierFiles) {
  midi::File unended(96);
  unended.track().note_on(0, 60, 100).note_on(96, 64, 100);
  const QString unended_file = write_midi(QStringLiteral("song.mid"), unended);
  const QString good_file = write_song_midi(QStringLiteral("good.mid"));

  const struct {
    const char* name;
    QString midi;
    std::vector<std::pair<QString, QString>> fields;
    QString earlier;      // file already in the output folder, if any
    const char* message;  // exact text, or null for any non-empty text
  } cases[] = {
      {"all notes unended, no output folder yet",
       unended_file,
       {},
       {},
       "No notes found in MIDI file."},
      {"all notes unended, earlier song there",
       unended_file,
       {},
       "song.uge",
       "No notes found in MIDI file."},
      {"volume that does not fit a byte", good_file, {{"v_p1vol", "300"}}, "good.uge", nullptr},
      {"output name taken by a folder", good_file, {}, "good.uge/", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Starts each case without an output folder, so the first case can show that a failure still
    // leaves the folder made.
    QDir(out_dir()).removeRecursively();
    open_window({out_dir(), path(QStringLiteral("missing.ico"))});
    boxes_.boxes.clear();
    const QByteArray earlier_bytes("an earlier song");
    if (!c.earlier.isEmpty()) {
      ASSERT_TRUE(QDir().mkpath(out_dir()));
      // A trailing slash in the case marks a folder named after the output file, in place of a
      // file.
      if (c.earlier.endsWith(QLatin1Char('/'))) {
        ASSERT_TRUE(QDir(out_dir()).mkdir(c.earlier.chopped(1)));
      } else {
        ASSERT_TRUE(write_file(out_file(c.earlier), earlier_bytes));
      }
    }
    set_text("midi_path", c.midi);
    for (const auto& [field, text] : c.fields) set_text(field, text);
    // Records the status text at the moment each box opens. This shows that the box appears while
    // "Converting…" is still shown, before the status changes to the error.
    boxes_.on_open = [this] { return status(); };

    press_convert();

    ASSERT_EQ(boxes_.boxes.size(), 1u);
    EXPECT_EQ(boxes_.boxes[0].title, QStringLiteral("Conversion Error"));
    EXPECT_EQ(boxes_.boxes[0].icon, QMessageBox::Critical);
    if (c.message != nullptr) {
      EXPECT_EQ(boxes_.boxes[0].text, QString::fromUtf8(c.message));
    } else {
      EXPECT_FALSE(boxes_.boxes[0].text.trimmed().isEmpty());
    }
    EXPECT_EQ(boxes_.boxes[0].note, QStringLiteral("Converting…"));  // while the box was open
    EXPECT_EQ(status(), QStringLiteral("Error — see dialog."));

    // The output folder exists and holds exactly what it held before.
    EXPECT_TRUE(QFileInfo(out_dir()).isDir());
    const QStringList left =
        QDir(out_dir()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    if (c.earlier.isEmpty()) {
      EXPECT_EQ(left, QStringList());
    } else if (c.earlier.endsWith(QLatin1Char('/'))) {
      EXPECT_EQ(left, QStringList{c.earlier.chopped(1)});
      EXPECT_TRUE(QFileInfo(out_file(c.earlier.chopped(1))).isDir());
    } else {
      EXPECT_EQ(left, QStringList{c.earlier});
      EXPECT_EQ(contents(out_file(c.earlier)), earlier_bytes);
    }
  }
}

// An install in a folder only the administrator may write: the songs go to the music folder.
// A folder under a regular file cannot be made even by the administrator, who may write
// anywhere else.
TEST_F(ConvertCommand, SavesInTheMusicFolderWhenTheOutputFolderCannotBeMade) {
  // A regular file stands where the output folder's parent should be, so the output folder cannot
  // be made. The song must go to the music folder, whose full native path the status shows. No
  // other entry may be left there, and a click on the status opens that folder.
  const QString blocker = path(QStringLiteral("blocker"));
  ASSERT_TRUE(write_file(blocker, "a file where a folder should be"));
  const QString unreachable = QDir(blocker).filePath(QStringLiteral("output"));
  open_window({unreachable, path(QStringLiteral("missing.ico"))});
  boxes_.boxes.clear();
  set_text("midi_path", write_song_midi(QStringLiteral("song.mid")));

  press_convert();

  EXPECT_EQ(shown(), QStringList());
  const QString song = QDir(music_dir()).filePath(QStringLiteral("song.uge"));
  EXPECT_EQ(status(), QStringLiteral("Saved  →  ") + QDir::toNativeSeparators(song));
  EXPECT_TRUE(well_formed_size(contents(song).size()));
  EXPECT_EQ(QDir(music_dir()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
            QStringList{"song.uge"})
      << "no probe file left behind";

  QTest::mouseClick(find<QLabel>("v_status"), Qt::LeftButton);
  EXPECT_EQ(opened_, std::vector<QUrl>{QUrl::fromLocalFile(music_dir())});
}

// Before any save, a click on the status opens nothing. After a save it opens the output folder,
// and the music folder is never made.
TEST_F(ConvertCommand, AClickOnTheStatusOpensTheSongsFolderOnceThereIsOne) {
  QTest::mouseClick(find<QLabel>("v_status"), Qt::LeftButton);
  EXPECT_TRUE(opened_.empty()) << "nothing saved yet";

  set_text("midi_path", write_song_midi(QStringLiteral("song.mid")));
  press_convert();
  ASSERT_EQ(status(), QStringLiteral("Saved  →  output/song.uge"));
  QTest::mouseClick(find<QLabel>("v_status"), Qt::LeftButton);
  EXPECT_EQ(opened_, std::vector<QUrl>{QUrl::fromLocalFile(out_dir())});
  EXPECT_FALSE(QFileInfo::exists(music_dir()));
}

// Both the output folder and the music folder are blocked by files. One "Error" box must name both
// paths, the status stays "Ready.", and "Converting…" is never painted.
TEST_F(ConvertCommand, NoFolderToWriteIsReportedAndNothingRuns) {
  const QString blocker = path(QStringLiteral("blocker"));
  ASSERT_TRUE(write_file(blocker, "a file where a folder should be"));
  const QString unreachable = QDir(blocker).filePath(QStringLiteral("output"));
  open_window({unreachable, path(QStringLiteral("missing.ico"))});
  ASSERT_TRUE(write_file(path(QStringLiteral("Music")), "a file where the music folder should be"));
  boxes_.boxes.clear();
  set_text("midi_path", write_song_midi(QStringLiteral("song.mid")));
  PaintRecorder recorder(find<QLabel>("v_status"));

  press_convert();

  ASSERT_EQ(boxes_.boxes.size(), 1u);
  EXPECT_EQ(boxes_.boxes[0].title, QStringLiteral("Error"));
  EXPECT_TRUE(boxes_.boxes[0].text.contains(QDir::toNativeSeparators(unreachable)))
      << boxes_.boxes[0].text.toStdString();
  EXPECT_TRUE(boxes_.boxes[0].text.contains(QDir::toNativeSeparators(music_dir())))
      << boxes_.boxes[0].text.toStdString();
  EXPECT_EQ(status(), QStringLiteral("Ready."));
  EXPECT_FALSE(recorder.painted.contains(QStringLiteral("Converting…")));
}

// Values the tracker cannot hold are written as set, and the window says so after saving.
TEST_F(ConvertCommand, WarnsOfValuesTheTrackerCannotHoldAfterSaving) {
  // A ticks value of 0 and a Pulse 1 volume of 99 are both read fine. They are saved unchanged and
  // reported together in one warning box.
  set_text("midi_path", write_song_midi(QStringLiteral("song.mid")));
  set_text("v_tpr", QStringLiteral("0"));
  set_text("v_p1vol", QStringLiteral("99"));
  boxes_.on_open = [this] { return status(); };

  press_convert();

  ASSERT_EQ(boxes_.boxes.size(), 1u);
  EXPECT_EQ(boxes_.boxes[0].title, QStringLiteral("Warning"));
  EXPECT_EQ(boxes_.boxes[0].icon, QMessageBox::Warning);
  EXPECT_EQ(boxes_.boxes[0].text,
            QStringLiteral("The song is saved, with these warnings:\n\n"
                           "ticks per row 0 is outside the tracker's 1 to 20\n"
                           "Pulse 1 volume 99 is above 15, the Game Boy plays volume 3"));
  EXPECT_EQ(boxes_.boxes[0].note, QStringLiteral("Saved  →  output/song.uge"))
      << "the box comes after the save";
  const QByteArray song = contents(out_file(QStringLiteral("song.uge")));
  ASSERT_TRUE(well_formed_size(song.size()));
  EXPECT_EQ(static_cast<unsigned char>(song[63609]), 0u);       // ticks per row, low byte
  EXPECT_EQ(static_cast<unsigned char>(song[772 + 265]), 99u);  // Pulse 1 volume
}

// A song that passes one bank and 127 orders is saved, and the window warns as the command line
// does for the same file and settings.
TEST_F(ConvertCommand, WarnsOfASongAGameCannotHoldWholeAfterSaving) {
  // The expected warnings come from the core itself, using the same settings the window reads. The
  // name "big" matches the file's base name, and a Pulse 2 volume of 16 adds a volume warning to
  // the bank and orders warnings.
  const QString big = write_midi(QStringLiteral("big.mid"), testing::past_one_bank());
  set_text("midi_path", big);
  set_text("v_p2vol", QStringLiteral("16"));
  ConversionSettings cfg;
  cfg.song_name = "big";
  cfg.p2_volume = 16;
  QStringList expected;
  for (const std::string& w :
       conversion_warnings(cfg, convert_midi(platform::to_path(big), cfg).report)) {
    expected << QString::fromStdString(w);
  }
  ASSERT_EQ(expected.size(), 3) << "the volume, the bank and the orders";

  press_convert();

  EXPECT_EQ(shown(), QStringList{QStringLiteral("Warning | The song is saved, with these "
                                                "warnings:\n\n") +
                                 expected.join(QLatin1Char('\n'))});
  EXPECT_TRUE(QFileInfo::exists(out_file(QStringLiteral("big.uge"))));
}

// The first press saves. A Pulse 2 threshold of 70 then fails the threshold check, and an
// unreadable ticks value then fails reading, but neither changes the status. A refused volume sets
// the error status, and a later empty path leaves that status as it was.
TEST_F(ConvertCommand, ChecksLeaveTheLastOutcomeInTheStatusLine) {
  set_text("midi_path", write_song_midi(QStringLiteral("song.mid")));
  press_convert();
  ASSERT_EQ(status(), QStringLiteral("Saved  →  output/song.uge"));

  set_text("v_p2thr", QStringLiteral("70"));
  press_convert();
  set_text("v_p2thr", QStringLiteral("55"));
  set_text("v_tpr", QStringLiteral("fast"));
  press_convert();
  EXPECT_EQ(status(), QStringLiteral("Saved  →  output/song.uge"));

  set_text("v_tpr", QStringLiteral("12"));
  set_text("v_p1vol", QStringLiteral("300"));  // read fine, refused by the conversion
  press_convert();
  EXPECT_EQ(status(), QStringLiteral("Error — see dialog."));
  set_text("midi_path", QString());
  press_convert();
  EXPECT_EQ(status(), QStringLiteral("Error — see dialog."));

  QStringList titles;
  for (const auto& box : boxes_.boxes) titles << box.title;
  EXPECT_EQ(titles, (QStringList{"Error", "Input Error", "Conversion Error", "Error"}));
}

// Real songs from the folder named by TESSIVAR_MIDI_DIR, converted the way a user would.
TEST_F(ConvertCommand, ConvertsRealSongs) {
  // Skipped unless the variable names a folder. Each listed file must save with no dialog, at a
  // well-formed size. The size is printed as the base plus a count of 4384-byte blocks.
  const char* dir = std::getenv("TESSIVAR_MIDI_DIR");
  if (dir == nullptr || *dir == '\0') GTEST_SKIP() << "TESSIVAR_MIDI_DIR is not set";
  for (const char* name :
       {"tonejs__bach_846.mid", "tonejs__TheEntertainer.mid", "craigsapp__wtc2p02.mid"}) {
    SCOPED_TRACE(name);
    const QString midi = QDir(QString::fromLocal8Bit(dir)).filePath(QLatin1String(name));
    ASSERT_TRUE(QFileInfo(midi).isFile());
    set_text("midi_path", midi);
    press_convert();
    // The expected output name is the MIDI file's name with its last suffix removed.
    const QString base = QString::fromStdString(base_name(name));
    EXPECT_EQ(shown(), QStringList());
    EXPECT_EQ(status(), QStringLiteral("Saved  →  output/") + base + QStringLiteral(".uge"));
    const qint64 size = QFileInfo(out_file(base + QStringLiteral(".uge"))).size();
    EXPECT_TRUE(well_formed_size(size)) << size;
    std::cout << "  " << name << ": status \"" << status().toStdString() << "\", " << size
              << " bytes = 63718 + 4384 x " << (size - 63718) / 4384 << "\n";
  }
}

}  // namespace
}  // namespace tessivar
