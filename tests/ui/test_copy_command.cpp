// Copy command: the command on the clipboard, run by a POSIX shell, writes the bytes Convert
// writes, for the settings of either conversion.
#include <gmock/gmock.h>

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QSet>
#include <QSpinBox>
#include <functional>

#include "gui_support.h"
#include "support/midi_builder.h"
#include "ui/platform.h"

namespace tessivar {
namespace {

using testing::contents;
using ::testing::HasSubstr;
using testing::WindowTest;

// Each helper drives the same window: write_midi builds the input, converted_song gets Convert's
// bytes, copied_song gets the clipboard command's bytes, and command_ keeps the last command so a
// failed comparison can print it.
class CopyCommand : public WindowTest {
 protected:
  // Chords over a bass, drums on channel 10, a tempo change, a lead: every arranged option tells.
  QString write_midi(const QString& name) {
    midi::File f(96);
    auto& track = f.track().tempo(0, 500000);
    for (int bar = 0; bar < 4; ++bar) {
      // From bar 2 on the second tempo() applies, so the song holds a tempo change partway
      // through.
      if (bar == 2) track.tempo(0, 400000);
      // Each bar raises the chord by one semitone per bar and lowers its velocity by 10: 90, 80,
      // 70, 60.
      for (int pitch : {60, 64, 67, 71}) track.note_on(0, pitch + bar, 90 - 10 * bar);
      // The last argument is a zero-based channel, so 9 puts the 38 on channel 10, the drum
      // channel.
      track.note_on(0, 36 + bar, 100).note_on(0, 38, 100, 9);
      track.note_off(48, 38, 64, 9);
      // The drum off already took 48 ticks, so only the first chord off (60) waits 48 more; the
      // chord and bass last 96 ticks, the drum 48.
      for (int pitch : {60, 64, 67, 71}) track.note_off(pitch == 60 ? 48 : 0, pitch + bar);
      track.note_off(0, 36 + bar);
    }
    // A lead of its own with its program, so that the voicing and the sounds tell too.
    auto& lead = f.track().program(0, 80, 1);
    // Since 5 and 12 share no factor, (i * 5) % 12 visits all twelve steps above 72 before
    // repeating: 72, 77, 82, 75, … Each note lasts 48 ticks on the lead's channel 1.
    for (int i = 0; i < 16; ++i)
      lead.note_on(0, 72 + (i * 5) % 12, 100, 1).note_off(48, 72 + (i * 5) % 12, 64, 1);
    const QString file = path(name);
    f.write(platform::to_path(file));
    return file;
  }

  // Copy command (the button named `copy`), then the command run by /bin/sh in a folder of its
  // own: the song it writes.
  QByteArray copied_song(const QString& song_file, const char* copy = "copy_command") {
    // With the clipboard cleared first, a click that copies nothing fails the prefix check instead
    // of reusing a command from an earlier case.
    QGuiApplication::clipboard()->clear();
    QTest::mouseClick(find<QPushButton>(QLatin1String(copy)), Qt::LeftButton);
    command_ = QGuiApplication::clipboard()->text();
    const QString program = QStringLiteral("tessivar-convert ");
    // Failures come back as bytes, so the comparison in the test fails and prints them.
    if (!command_.startsWith(program)) return "no command: " + command_.toUtf8();
    const QString folder = path(QStringLiteral("scripted"));
    // A fresh folder each time keeps a song from an earlier case from passing for this one.
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    QProcess shell;
    shell.setWorkingDirectory(folder);
    // Only the leading program name is swapped for the built converter, single-quoted, with -q
    // added. The rest of the copied text reaches sh unchanged, so its own quoting of names and
    // values is what gets exercised.
    shell.start(QStringLiteral("/bin/sh"),
                {QStringLiteral("-c"),
                 QStringLiteral("'" TESSIVAR_CONVERT "' -q ") + command_.mid(program.size())});
    if (!shell.waitForFinished(30000)) return "the command did not finish";
    if (shell.exitCode() != 0) return "exit status: " + shell.readAllStandardError();
    // The command must write under output/ relative to the working directory, the folder set
    // above.
    return contents(QDir(folder).filePath(QStringLiteral("output/") + song_file));
  }

  QByteArray converted_song(const QString& song_file) {
    QTest::mouseClick(find<QPushButton>("run"), Qt::LeftButton);
    return contents(QDir(out_dir()).filePath(song_file));
  }

  // findText gives -1 for a missing entry, which would clear the box; the assertion catches a
  // mistyped choice. Being in a void helper, it returns only from the helper.
  void choose(const char* name, const QString& text) {
    auto* box = find<QComboBox>(QLatin1String(name));
    box->setCurrentIndex(box->findText(text));
    ASSERT_EQ(box->currentText(), text);
  }

  QString command_;
};

#ifndef _WIN32
// The test needs /bin/sh, hence outside Windows only.
TEST_F(CopyCommand, TheCopiedCommandWritesTheBytesConvertWrites) {
  // An apostrophe, blanks and a dash after a blank: unquoted, the shell would split the name or
  // read it as an option.
  const QString file = write_midi(QStringLiteral("it's a -song.mid"));
  const QString song_file = QStringLiteral("it's a -song.uge");
  set_text("midi_path", file);
  const struct {
    const char* name;
    std::function<void()> set;
  } cases[] = {
      {"defaults", [] {}},
      {"every plain field",
       [&] {
         // Double quotes, $HOME, backticks and an apostrophe: if any reached sh unquoted it would
         // be expanded, and the song's name bytes would differ.
         set_text("v_name", QStringLiteral("Café \"$HOME\" `x` it's"));
         set_text("v_artist", QStringLiteral("-me"));
         set_text("v_comment", QString());
         set_text("v_tpr", QStringLiteral("7"));
         set_text("v_p1thr", QStringLiteral("62"));
         set_text("v_p2thr", QStringLiteral("45"));
         set_text("v_p1oct", QStringLiteral("0"));
         set_text("v_p2oct", QStringLiteral("-2"));
         set_text("v_woct", QStringLiteral("2"));
         choose("v_p1duty", QStringLiteral("12.5%"));
         choose("v_p2duty", QStringLiteral("75%"));
         set_text("v_p1vol", QStringLiteral("9"));
         set_text("v_p2vol", QStringLiteral("4"));
         choose("v_wform", QStringLiteral("Sawtooth Up"));
         choose("v_wlevel", QStringLiteral("50%"));
       }},
      {"an empty name", [&] { set_text("v_name", QString()); }},
      {"arranged",
       [&] {
         set_text("v_name", QStringLiteral("arranged"));
         find<QCheckBox>("v_arrange")->setChecked(true);
       }},
      {"voices by notes", [&] { choose("v_voices", QStringLiteral("By notes")); }},
      {"every arranged option",
       [&] {
         choose("v_tempo", QStringLiteral("Timer"));
         find<QCheckBox>("v_arpeggio")->setChecked(true);
         find<QCheckBox>("v_normalise")->setChecked(false);
         set_text("v_p1oct", QStringLiteral("1"));
         set_text("v_woct", QStringLiteral("-1"));
         choose("v_p2duty", QStringLiteral("25%"));
         choose("v_wform", QStringLiteral("Organ"));
         set_text("v_p1vol", QStringLiteral("12"));
       }},
      {"the channel settings' sounds",
       [&] { choose("v_sounds", QStringLiteral("Channel settings")); }},
      {"for a game",
       [&] {
         choose("v_tempo", QStringLiteral("Steady"));
         choose("v_engine", QStringLiteral("GB Studio"));
         find<QCheckBox>("v_once")->setChecked(true);
         find<QCheckBox>("v_fit")->setChecked(true);
       }},
  };
  // A set of distinct songs: if a case changed nothing, its bytes would collide with the previous
  // case's, and the size check at the end would fail.
  QSet<QByteArray> songs;
  for (const auto& c : cases) {  // each case adds to the one before
    SCOPED_TRACE(c.name);
    c.set();
    const QByteArray converted = converted_song(song_file);
    ASSERT_GT(converted.size(), 63718);
    const QByteArray scripted = copied_song(song_file);
    // On a mismatch, the command and the first 200 bytes of the shell's result are shown; for the
    // error paths, those bytes are the message.
    EXPECT_TRUE(scripted == converted) << command_.toStdString() << "\n"
                                       << scripted.left(200).constData();
    songs.insert(converted);
  }
  // Equal to the case count only if every case, added to the ones before, changed the song.
  EXPECT_EQ(songs.size(), std::size(cases));
  // The status left by the last copy.
  EXPECT_EQ(find<QLabel>("v_status")->text(), QStringLiteral("Command copied to the clipboard."));
}
#endif

// The Parts dialog's choices travel as --map; Solo is for listening and stays out.
TEST_F(CopyCommand, TheCommandCopiedFromThePartsDialogCarriesTheMap) {
  const QString file = path(QStringLiteral("four parts.mid"));
  midi::four_parts().write(platform::to_path(file));
  set_text("midi_path", file);
  find<QCheckBox>("v_arrange")->setChecked(true);
  QTest::mouseClick(find<QPushButton>("v_parts"), Qt::LeftButton);
  const struct {
    const char* part;
    const char* channel;
    const char* sound;  // none: the program's
    int octave;
  } choices[] = {{"1", "Pulse 2", "25%", 1},
                 {"2", "Pulse 1", nullptr, 0},
                 {"3", "Wave", "Triangle", -1},
                 {"4", "Noise", nullptr, 0}};
  // Sound and octave are set only when given, so parts 2 and 4 keep the program's sound and octave
  // 0.
  for (const auto& c : choices) {
    const QString id = QLatin1String(c.part);
    find<QComboBox>("part_channel_" + id)->setCurrentText(QLatin1String(c.channel));
    if (c.sound != nullptr)
      find<QComboBox>("part_sound_" + id)->setCurrentText(QLatin1String(c.sound));
    if (c.octave != 0) find<QSpinBox>("part_octave_" + id)->setValue(c.octave);
  }
  // Part 1 is soloed, yet the expected map still lists all four parts.
  find<QCheckBox>("part_solo_1")->setChecked(true);
  const QByteArray converted = converted_song(QStringLiteral("four parts.uge"));
  ASSERT_GT(converted.size(), 63718);
  EXPECT_TRUE(copied_song(QStringLiteral("four parts.uge"), "parts_copy_command") == converted)
      << command_.toStdString();
  // Parts appear in order with only the changed fields: part 2 and part 4 are bare channel names.
  EXPECT_THAT(
      command_.toStdString(),
      HasSubstr(
          "--map 1=pulse2:duty=25%:octave=1,2=pulse1,3=wave:shape=triangle:octave=-1,4=noise"));
}

// First with no file at all, then with two quoted paths in the field.
TEST_F(CopyCommand, NeedsOneMidiFile) {
  QTest::mouseClick(find<QPushButton>("copy_command"), Qt::LeftButton);
  EXPECT_EQ(find<QLabel>("v_status")->text(), QStringLiteral("Please select a valid MIDI file."));
  set_text("midi_path", "\"" + write_midi(QStringLiteral("a.mid")) + "\" \"" +
                            write_midi(QStringLiteral("b.mid")) + "\"");
  QTest::mouseClick(find<QPushButton>("copy_command"), Qt::LeftButton);
  EXPECT_EQ(find<QLabel>("v_status")->text(),
            QStringLiteral("Copy command takes a single MIDI file."));
}

}  // namespace
}  // namespace tessivar
