// The main window: fields and defaults, size and icon, the BPM estimate, the arrows, the file
// browser, dropping a file, the footer link, click focus, accessibility and the theme.
#include <QAbstractItemView>
#include <QAccessible>
#include <QComboBox>
#include <QFile>
#include <QFontInfo>
#include <QGroupBox>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QStyleOptionSpinBox>
#include <QVBoxLayout>

#include "gui_support.h"
#include "tessivar/version.h"
#include "ui/platform.h"
#include "ui/theme.h"

namespace tessivar {
namespace {

using testing::find;
using testing::WindowTest;
using MainWindow = WindowTest;

// Collects every item's text in index order, so one comparison checks both the items and their
// order; a box with no items gives an empty list.
QStringList items_of(const QComboBox* cb) {
  QStringList items;
  for (int i = 0; i < cb->count(); ++i) items << cb->itemText(i);
  return items;
}

// Replaces the whole text of a field by typing, as a user would.
void retype(QWidget* field, const QString& text) {
  // Focus comes first so that the select, the Backspace and the typed keys all reach this field
  // rather than whichever widget held the focus before.
  field->setFocus();
  // Spin boxes select their text through QAbstractSpinBox; any other field goes through
  // QLineEdit's selectAll.
  if (auto* spin = qobject_cast<QAbstractSpinBox*>(field)) {
    spin->selectAll();
  } else {
    qobject_cast<QLineEdit*>(field)->selectAll();
  }
  // With everything selected, one Backspace empties the field, so the keys that follow replace the
  // old text instead of being inserted into it.
  QTest::keyClick(field, Qt::Key_Backspace);
  QTest::keyClicks(field, text);
}

// Builds a spin-box style option by hand, with a frame, every sub-control and both steps enabled.
// It then asks the widget's own style where the chosen arrow sits, in the widget's coordinates.
// Tests click the centre of that rectangle or scan its pixels.
QRect arrow_rect(IntSpinBox* spin, QStyle::SubControl which) {
  QStyleOptionSpinBox opt;
  opt.initFrom(spin);
  opt.subControls = QStyle::SC_All;
  opt.frame = true;
  opt.buttonSymbols = QAbstractSpinBox::UpDownArrows;
  opt.stepEnabled = QAbstractSpinBox::StepUpEnabled | QAbstractSpinBox::StepDownEnabled;
  return spin->style()->subControlRect(QStyle::CC_SpinBox, &opt, which, spin);
}

// Compares red, green and blue separately, each within the tolerance, and ignores alpha. For
// example, a pixel of (100,100,100) against "#666666" (102,102,102) is off by 2 per channel and
// passes at the default 6.
bool near_colour(QRgb pixel, const char* colour, int tolerance = 6) {
  const QColor want(colour);
  return std::abs(qRed(pixel) - want.red()) <= tolerance &&
         std::abs(qGreen(pixel) - want.green()) <= tolerance &&
         std::abs(qBlue(pixel) - want.blue()) <= tolerance;
}

TEST_F(MainWindow, StartsWithEveryFieldAtItsDefault) {
  // Each field's object name with the exact text it must show at start; an empty string means the
  // field starts blank.
  const struct {
    const char* name;
    const char* text;
  } texts[] = {
      {"midi_path", ""}, {"v_name", "My Song"}, {"v_artist", ""},  {"v_comment", "vorunel"},
      {"v_tpr", "12"},   {"v_p1thr", "65"},     {"v_p2thr", "55"}, {"v_p1oct", "-1"},
      {"v_p1vol", "15"}, {"v_p2oct", "-1"},     {"v_p2vol", "15"}, {"v_woct", "1"},
  };
  for (const auto& t : texts) {
    // SCOPED_TRACE adds the field name to any failure in this iteration, so a mismatch points at
    // the field.
    SCOPED_TRACE(t.name);
    EXPECT_EQ(text_of(QLatin1String(t.name)), QString::fromUtf8(t.text));
  }

  // For each choice box, the test checks the current choice and the full item list in order. It
  // also checks that the box is not editable, so only listed values can be picked.
  const struct {
    const char* name;
    const char* current;
    QStringList items;
  } choices[] = {
      {"v_p1duty", "50%", {"12.5%", "25%", "50%", "75%"}},
      {"v_p2duty", "50%", {"12.5%", "25%", "50%", "75%"}},
      {"v_wform",
       "Sine",
       {"Sine", "Triangle", "Square 50%", "Sawtooth Up", "Sawtooth Dn", "Organ"}},
      {"v_wlevel", "100%", {"100%", "50%", "25%"}},
  };
  for (const auto& c : choices) {
    SCOPED_TRACE(c.name);
    auto* cb = find<QComboBox>(QLatin1String(c.name));
    EXPECT_EQ(cb->currentText(), QLatin1String(c.current));
    EXPECT_EQ(items_of(cb), c.items);
    EXPECT_FALSE(cb->isEditable());
  }

  // The estimate is 900 divided by ticks per row, as the BPM steps below bear out, so the default
  // of 12 gives 900 / 12 = 75.
  EXPECT_EQ(find<QLabel>("lbl_bpm")->text(), QStringLiteral("≈ 75 BPM"));
  EXPECT_EQ(find<QLabel>("v_status")->text(), QStringLiteral("Ready."));
  EXPECT_EQ(find<QLabel>("credit")->text(), QStringLiteral("Made by Tessivar Plays"));
  EXPECT_EQ(find<QLabel>("version")->text(), QStringLiteral("v1.0.1"));
  // The ampersand before a letter marks the keyboard mnemonic in Qt button text, and the
  // surrounding blanks are part of the expected text.
  EXPECT_EQ(find<QPushButton>("run")->text(), QStringLiteral("  ▶   &Convert  "));
  EXPECT_EQ(find<QPushButton>("browse")->text(), QStringLiteral("&Browse…"));
  EXPECT_EQ(find<QPushButton>("about")->text(), QStringLiteral("Ab&out"));

  // Titles are gathered in the order findChildren returns the group boxes, and the comparison
  // below depends on that order.
  QStringList titles;
  for (const QGroupBox* box : window_->findChildren<QGroupBox*>()) titles << box->title();
  // Doubled ampersand: a single one would be a keyboard mnemonic and vanish.
  EXPECT_EQ(titles, (QStringList{" MIDI Source ", " Song Info ", " Conversion ",
                                 " Timing && Voice Split ", " Channel Settings ", " Preview "}));
}

TEST_F(MainWindow, HasItsTitleAndAFixedSize) {
  EXPECT_EQ(window_->windowTitle(), QStringLiteral("Tessivar MIDI Converter  v1.0.1"));

  // The size the window opened at must equal its minimum, its maximum and its size hint, so it can
  // neither grow nor shrink.
  const QSize natural = window_->size();
  EXPECT_EQ(window_->minimumSize(), natural);
  EXPECT_EQ(window_->maximumSize(), natural);
  // Asks for a larger window and lets pending events run, then checks that the size stayed put.
  window_->resize(natural + QSize(120, 80));
  QApplication::processEvents();
  EXPECT_EQ(window_->size(), natural);
  EXPECT_EQ(natural, window_->sizeHint());
}

// Builds App directly with paths inside a temporary folder instead of using the fixture, so each
// case can point the icon path somewhere different. A missing file, a file of text, and a folder
// must all yield an icon with no sizes. The shipped icon must give its three sizes.
TEST(MainWindowIcon, ComesFromTheIconFileWhenItCanBeRead) {
  const testing_util::TempDir folder("tessivar-ui");
  const QDir temp = testing::qdir(folder);
  const QString garbage = temp.filePath(QStringLiteral("garbage.ico"));
  ASSERT_TRUE(testing::write_file(garbage, "not an icon at all"));
  const struct {
    const char* name;
    QString icon_path;
    QList<QSize> sizes;
  } cases[] = {
      {"missing file", temp.filePath(QStringLiteral("missing.ico")), {}},
      {"unreadable file", garbage, {}},
      {"a folder", temp.path(), {}},
      {"the shipped icon",
       QStringLiteral(TESSIVAR_SOURCE_DIR "/resources/tessivar.ico"),
       {QSize(16, 16), QSize(32, 32), QSize(48, 48)}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    AppPaths paths;
    paths.out_dir = temp.filePath(QStringLiteral("output"));
    paths.icon_path = c.icon_path;
    paths.music_dir = temp.filePath(QStringLiteral("Music"));
    paths.settings_file = temp.filePath(QStringLiteral("settings.ini"));
    App window(paths);
    QList<QSize> sizes = window.windowIcon().availableSizes();
    // availableSizes has no order the test relies on, so the sizes are sorted by width before
    // comparing.
    std::sort(sizes.begin(), sizes.end(),
              [](const QSize& a, const QSize& b) { return a.width() < b.width(); });
    EXPECT_EQ(sizes, c.sizes);

    // The About dialog takes the same icon, or none, without complaint.
    window._about();
    auto* about = find<QWidget>(&window, QStringLiteral("about_dialog"));
    EXPECT_EQ(about->windowIcon().availableSizes().size(), c.sizes.size());
  }
}

// First, with an empty bin folder, the resource folder resolves to share/tessivar beside bin,
// cleaned of the "..".
TEST(ResourceDir, IsBesideTheProgramWhenTheIconIsThereElseTheInstalledShareFolder) {
  const testing_util::TempDir folder("tessivar-ui");
  const QDir temp = testing::qdir(folder);
  const QString bin = temp.filePath(QStringLiteral("bin"));
  ASSERT_TRUE(QDir().mkpath(bin));
  EXPECT_EQ(platform::resource_dir_for(bin),
            QDir::cleanPath(temp.filePath(QStringLiteral("share/tessivar"))));

  // Opening for writing and closing creates a zero-byte file; its mere presence in bin is enough
  // to switch the answer to bin itself.
  QFile icon(QDir(bin).filePath(QStringLiteral("tessivar.ico")));
  ASSERT_TRUE(icon.open(QIODevice::WriteOnly));
  icon.close();
  EXPECT_EQ(platform::resource_dir_for(bin), bin);
}

// The steps run in order on one field, since a step that yields no new estimate leaves the
// previous label showing. Worked example: typing 24 gives 900 / 24 = 37.5, shown as 38. Typing 0
// or a negative number empties the label instead.
TEST_F(MainWindow, BpmEstimateFollowsWhatIsTypedInTicksPerRow) {
  auto* tpr = find<IntSpinBox>("v_tpr");
  auto* bpm = find<QLabel>("lbl_bpm");
  // In order: each step starts from the label the previous one left.
  const struct {
    const char* typed;
    const char* label;
  } steps[] = {
      {"24", "≈ 38 BPM"},    // 37.5: the half goes to the even 38
      {"x", "≈ 38 BPM"},     // a letter keeps the last estimate
      {"8", "≈ 112 BPM"},    // 112.5 goes to the even 112
      {"7", "≈ 129 BPM"},    // 128.57
      {"", "≈ 129 BPM"},     // empty reads as nothing
      {"12.9", "≈ 75 BPM"},  // cut to 12
      {" 24 ", "≈ 38 BPM"},  // blanks around a number are fine
      {"0", ""},
      {"5", "≈ 180 BPM"},
      {"-5", ""},
      {"600", "≈ 2 BPM"},   // 1.5 goes to 2
      {"1800", "≈ 0 BPM"},  // 0.5 goes to 0
      {"9e1", "≈ 10 BPM"},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(s.typed);
    retype(tpr, QString::fromUtf8(s.typed));
    // The field must show exactly what was typed, blanks and letters included, so typing never
    // rewrites the text.
    EXPECT_EQ(tpr->text(), QString::fromUtf8(s.typed));
    EXPECT_EQ(bpm->text(), QString::fromUtf8(s.label));
  }
}

// Clicking the up arrow at the top of the range leaves the value at 255 but still recomputes the
// label: 900 / 255 ≈ 3.53, shown as 4. The down arrow then gives 254, and 900 / 254 ≈ 3.54 is
// still 4.
TEST_F(MainWindow, ArrowClickRefreshesTheEstimateEvenWhenTheValueStays) {
  auto* tpr = find<IntSpinBox>("v_tpr");
  auto* bpm = find<QLabel>("lbl_bpm");
  tpr->setText(QStringLiteral("255"));  // no key release: the label still shows 75
  ASSERT_EQ(bpm->text(), QStringLiteral("≈ 75 BPM"));

  // The click lands at the centre of the rectangle the style reports for the up arrow.
  QTest::mouseClick(tpr, Qt::LeftButton, {}, arrow_rect(tpr, QStyle::SC_SpinBoxUp).center());
  EXPECT_EQ(tpr->text(), QStringLiteral("255"));
  EXPECT_EQ(bpm->text(), QStringLiteral("≈ 4 BPM"));

  QTest::mouseClick(tpr, Qt::LeftButton, {}, arrow_rect(tpr, QStyle::SC_SpinBoxDown).center());
  EXPECT_EQ(tpr->text(), QStringLiteral("254"));
  EXPECT_EQ(bpm->text(), QStringLiteral("≈ 4 BPM"));
}

// Each case types a text, moves the focus away and back, then presses an arrow key. The result
// must be clamped into the field's range: "300" becomes 255 on either key, "-20" and "abc" become
// 1, and "12.9" reads as 12 and steps to 13.
TEST_F(MainWindow, ArrowsLandWithinTheRangeWhileTypedTextIsKept) {
  const struct {
    const char* field;
    const char* typed;
    Qt::Key key;
    const char* after;
  } cases[] = {
      {"v_tpr", "300", Qt::Key_Up, "255"},
      {"v_tpr", "300", Qt::Key_Down, "255"},
      {"v_tpr", "1", Qt::Key_Down, "1"},
      {"v_tpr", "-20", Qt::Key_Up, "1"},
      {"v_tpr", "12.9", Qt::Key_Up, "13"},
      {"v_tpr", "abc", Qt::Key_Up, "1"},
      {"v_tpr", "abc", Qt::Key_Down, "1"},
      {"v_p1thr", "127", Qt::Key_Up, "127"},
      {"v_p2thr", "0", Qt::Key_Down, "0"},
      {"v_p1oct", "3", Qt::Key_Up, "3"},
      {"v_p1oct", "-9", Qt::Key_Down, "-3"},
      {"v_woct", "-3", Qt::Key_Up, "-2"},
      {"v_p2vol", "16", Qt::Key_Down, "15"},
      {"v_p1vol", "0", Qt::Key_Down, "0"},
      {"v_p1vol", "99999999999999999999", Qt::Key_Down, "0"},  // beyond 64 bits: unreadable
      {"v_p1vol", "9223372036854775807", Qt::Key_Up, "15"},    // no overflow at the top
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.field) + " " + c.typed);
    // Each iteration looks its field up again because the cases switch between different spin
    // boxes.
    auto* spin = find<IntSpinBox>(QLatin1String(c.field));
    retype(spin, QLatin1String(c.typed));
    find<QLineEdit>("v_name")->setFocus();  // leaving the field keeps the typed text
    EXPECT_EQ(spin->text(), QLatin1String(c.typed));
    spin->setFocus();
    // The arrow key is pressed only after the focus returns, so it steps from the kept typed text
    // rather than from a value reformatted on leaving.
    QTest::keyClick(spin, c.key);
    EXPECT_EQ(spin->text(), QLatin1String(c.after));
  }
}

// A stub replaces the real file dialog, recording the parent, title and filter string it is given
// and returning one chosen path.
TEST_F(MainWindow, BrowsingToAFileSetsThePathAndReplacesTheName) {
  QWidget* chooser_parent = nullptr;
  QString title;
  QString filters;
  window_->set_file_chooser(
      [&](QWidget* parent, const QString& t, const QString&, const QString& f) {
        chooser_parent = parent;
        title = t;
        filters = f;
        return QStringList{QStringLiteral("/music/My Tune.mid")};
      });
  // The name is typed first so the test can show that browsing overwrites a name the user entered.
  retype(find<QLineEdit>("v_name"), QStringLiteral("Something typed"));

  QTest::mouseClick(find<QPushButton>("browse"), Qt::LeftButton);

  EXPECT_EQ(chooser_parent, window_.get());
  EXPECT_EQ(title, QStringLiteral("Select MIDI file"));
  EXPECT_EQ(filters, QStringLiteral("MIDI files (*.mid *.midi);;All files (*.*)"));
  // The chosen path is shown with the platform's native separators, and the name becomes the
  // file's base name without its extension.
  EXPECT_EQ(text_of("midi_path"), QDir::toNativeSeparators(QStringLiteral("/music/My Tune.mid")));
  EXPECT_EQ(text_of("v_name"), QStringLiteral("My Tune"));
}

// An empty list from the chooser stands for Cancel: it is asked exactly once, and both fields keep
// what was set before.
TEST_F(MainWindow, CancellingTheFileDialogChangesNothing) {
  int asked = 0;
  window_->set_file_chooser([&](QWidget*, const QString&, const QString&, const QString&) {
    ++asked;
    return QStringList();
  });
  set_text("midi_path", QStringLiteral("/music/typed.mid"));
  set_text("v_name", QStringLiteral("Typed name"));

  QTest::mouseClick(find<QPushButton>("browse"), Qt::LeftButton);

  EXPECT_EQ(asked, 1);
  EXPECT_EQ(text_of("midi_path"), QStringLiteral("/music/typed.mid"));
  EXPECT_EQ(text_of("v_name"), QStringLiteral("Typed name"));
}

TEST_F(MainWindow, DroppingFilesOrAFolderActsLikeBrowsingToThem) {
  const QString song = path(QStringLiteral("Dropped Song.mid"));
  ASSERT_TRUE(testing::write_file(song, QByteArray()));
  const QString other = path(QStringLiteral("other.mid"));
  // The copy gives a second empty MIDI file beside the first, used when dropping two files or the
  // whole folder.
  QFile::copy(song, other);

  // Sends a drag-enter and, only if that is accepted, the drop itself at the window's centre. It
  // returns whether the drop was accepted, or false when the enter was refused.
  const auto drop = [&](QMimeData* mime) {
    const QPoint at = window_->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, mime, Qt::LeftButton, {});
    QApplication::sendEvent(window_.get(), &enter);
    if (!enter.isAccepted()) return false;
    QDropEvent dropped(QPointF(at), Qt::CopyAction, mime, Qt::LeftButton, {});
    QApplication::sendEvent(window_.get(), &dropped);
    return dropped.isAccepted();
  };

  // Every refused drop must leave the path empty and the name at its default, whether it holds a
  // folder with no MIDI files, a missing file, a web address or plain text.
  const QString empty_folder = path(QStringLiteral("nothing here"));
  ASSERT_TRUE(QDir().mkpath(empty_folder));
  const struct {
    const char* name;
    QList<QUrl> urls;
    QString text;
  } refused[] = {
      {"a folder without MIDI files", {QUrl::fromLocalFile(empty_folder)}, {}},
      {"a missing file", {QUrl::fromLocalFile(path(QStringLiteral("gone.mid")))}, {}},
      {"a file and a missing one",
       {QUrl::fromLocalFile(song), QUrl::fromLocalFile(path(QStringLiteral("gone.mid")))},
       {}},
      {"a web address", {QUrl(QStringLiteral("https://example.com/a.mid"))}, {}},
      {"plain text", {}, QStringLiteral("/music/a.mid")},
  };
  for (const auto& r : refused) {
    SCOPED_TRACE(r.name);
    QMimeData mime;
    // URLs and text are set only when the case supplies them, so the plain-text case carries no
    // URLs at all.
    if (!r.urls.isEmpty()) mime.setUrls(r.urls);
    if (!r.text.isEmpty()) mime.setText(r.text);
    EXPECT_FALSE(drop(&mime));
    EXPECT_EQ(text_of("midi_path"), QString());
    EXPECT_EQ(text_of("v_name"), QStringLiteral("My Song"));
  }

  // Several files, or a folder's MIDI files by name, each converted under its own name.
  ASSERT_TRUE(testing::write_file(path(QStringLiteral("notes.txt")), QByteArray()));
  // Several files are shown as native paths, each in double quotes and separated by a blank, and
  // split_midi_paths must turn that back into the list.
  const QString both = QStringLiteral("\"%1\" \"%2\"")
                           .arg(QDir::toNativeSeparators(song), QDir::toNativeSeparators(other));
  const struct {
    const char* name;
    QList<QUrl> urls;
  } several[] = {
      {"two files", {QUrl::fromLocalFile(song), QUrl::fromLocalFile(other)}},
      {"a folder", {QUrl::fromLocalFile(temp_dir_.path())}},
  };
  // Dropping the two files, or the folder that holds them and notes.txt, must give the same two
  // paths; the text file is left out.
  for (const auto& d : several) {
    SCOPED_TRACE(d.name);
    set_text("midi_path", QString());
    QMimeData mime;
    mime.setUrls(d.urls);
    EXPECT_TRUE(drop(&mime));
    EXPECT_EQ(text_of("midi_path"), both);
    EXPECT_EQ(split_midi_paths(both),
              (QStringList{QDir::toNativeSeparators(song), QDir::toNativeSeparators(other)}));
    // With several files the single name field is disabled, and clearing the path enables it
    // again.
    EXPECT_FALSE(find<QLineEdit>("v_name")->isEnabled());
  }
  set_text("midi_path", QString());
  EXPECT_TRUE(find<QLineEdit>("v_name")->isEnabled());

  // A single dropped file behaves like browsing: its native path is shown and its base name
  // replaces the name.
  QMimeData mime;
  mime.setUrls({QUrl::fromLocalFile(song)});
  EXPECT_TRUE(drop(&mime));
  EXPECT_EQ(text_of("midi_path"), QDir::toNativeSeparators(song));
  EXPECT_EQ(text_of("v_name"), QStringLiteral("Dropped Song"));
}

// Only a left click opens the link, and opened_ must record exactly one URL equal to the link
// text.
TEST_F(MainWindow, FooterLinkOpensTheBlogOnALeftClick) {
  auto* link = find<QLabel>("blog_link");
  EXPECT_EQ(link->text(), QString::fromUtf8(BLOG));
  EXPECT_EQ(link->cursor().shape(), Qt::PointingHandCursor);

  QTest::mouseClick(link, Qt::RightButton);
  QTest::mouseClick(link, Qt::MiddleButton);
  EXPECT_TRUE(opened_.empty());

  QTest::mouseClick(link, Qt::LeftButton);
  ASSERT_EQ(opened_.size(), 1u);
  EXPECT_EQ(opened_.front(), QUrl(QString::fromUtf8(BLOG)));
}

// Uses a throwaway host with a line edit holding the focus. After _fix_combo, a right click must
// leave the focus where it was, while a left click must move it to the choice box.
TEST(FixCombo, LeftClickGivesTheChoiceBoxTheFocus) {
  QWidget host;
  auto* layout = new QVBoxLayout(&host);
  auto* other = new QLineEdit;
  auto* cb = new QComboBox;
  cb->addItems({"a", "b"});
  cb->setFocusPolicy(Qt::TabFocus);  // a click alone would not give it the focus
  layout->addWidget(other);
  layout->addWidget(cb);
  App::_fix_combo(cb);
  host.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
  other->setFocus();

  QTest::mouseClick(cb, Qt::RightButton);
  EXPECT_FALSE(cb->hasFocus());

  QTest::mouseClick(cb, Qt::LeftButton);
  // The left click opens the popup, which is closed before the focus is checked.
  cb->hidePopup();
  EXPECT_TRUE(cb->hasFocus());
}

// Each field's accessible name is checked against the label a screen reader would announce.
TEST_F(MainWindow, FieldsCarryTheirAccessibleNames) {
  const struct {
    const char* name;
    const char* accessible;
  } fields[] = {
      {"midi_path", "MIDI file"},       {"v_name", "Name"},
      {"v_artist", "Artist"},           {"v_comment", "Comment"},
      {"v_tpr", "Ticks / Row"},         {"v_p1thr", "Pulse 1 threshold"},
      {"v_p2thr", "Pulse 2 threshold"}, {"v_p1oct", "Pulse 1 octave"},
      {"v_p1duty", "Pulse 1 duty"},     {"v_p1vol", "Pulse 1 volume"},
      {"v_p2oct", "Pulse 2 octave"},    {"v_p2duty", "Pulse 2 duty"},
      {"v_p2vol", "Pulse 2 volume"},    {"v_woct", "Wave octave"},
      {"v_wform", "Wave waveform"},     {"v_wlevel", "Wave level"},
  };
  for (const auto& f : fields) {
    SCOPED_TRACE(f.name);
    EXPECT_EQ(find<QWidget>(QLatin1String(f.name))->accessibleName(), QLatin1String(f.accessible));
  }

  // The two live labels are read out by their text, and described by their role.
  const struct {
    const char* name;
    const char* description;
  } labels[] = {{"lbl_bpm", "BPM estimate"}, {"v_status", "Status"}};
  for (const auto& l : labels) {
    SCOPED_TRACE(l.name);
    auto* label = find<QLabel>(QLatin1String(l.name));
    // For the two live labels, the accessible name must equal the label's current text and the
    // description must name its role.
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(label);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->text(QAccessible::Name), label->text());
    EXPECT_EQ(a->text(QAccessible::Description), QLatin1String(l.description));
  }
}

TEST_F(MainWindow, SegoeUiResolvesToAnInstalledFamily) {
  // QFontInfo reports the family actually resolved for the status label's font, which must be one
  // of the two accepted families.
  const QString family = QFontInfo(find<QLabel>("v_status")->font()).family();
  EXPECT_TRUE(family == QLatin1String("Segoe UI") || family == QLatin1String("Open Sans"))
      << family.toStdString();
}

TEST_F(MainWindow, ThemePaintsThePaletteColours) {
  // One grab of the whole window is taken, and pixel_of maps a point in a child widget into that
  // image's coordinates.
  const QImage shot = window_->grab().toImage();
  const auto pixel_of = [&](const QWidget* w, QPoint at) {
    return shot.pixel(w->mapTo(window_.get(), at));
  };
  // front() is the first group box findChildren returns, the MIDI Source frame in the title order
  // checked above.
  auto* source = window_->findChildren<QGroupBox*>().front();
  auto* entry = find<QLineEdit>("midi_path");
  auto* run = find<QPushButton>("run");
  auto* version = find<QLabel>("version");
  const struct {
    const char* where;
    QRgb pixel;
    const char* colour;
  } samples[] = {
      {"window corner", shot.pixel(1, 1), palette::BG},
      {"header bar", pixel_of(version, QPoint(1, 1)), palette::BG2},
      {"labelled frame beside its title", pixel_of(source, QPoint(source->width() - 3, 1)),
       palette::BG2},
      {"labelled frame inside", pixel_of(source, QPoint(3, source->height() - 3)), palette::BG2},
      {"entry field", pixel_of(entry, QPoint(entry->width() - 4, entry->height() / 2)),
       palette::ENTR},
      {"Convert button", pixel_of(run, QPoint(2, 2)), palette::RUN_BG},
  };
  for (const auto& s : samples) {
    SCOPED_TRACE(s.where);
    // Each sample must be within 6 per channel of its palette colour, and a failure prints the
    // actual colour beside the expected one.
    EXPECT_TRUE(near_colour(s.pixel, s.colour))
        << QColor(s.pixel).name().toStdString() << " != " << s.colour;
  }
}

TEST_F(MainWindow, SpinAndChoiceBoxArrowsAreDrawn) {
  // Once a style sheet styles them, the arrows come from the resource images or not at all.
  for (const char* image : {theme::ARROW_UP, theme::ARROW_DOWN}) {
    EXPECT_FALSE(QImage(QLatin1String(image)).isNull()) << image;
  }
  // Scans every pixel of the area for one near the foreground colour, with a wide tolerance of 40,
  // and returns true at the first match.
  const auto has_arrow_pixels = [](const QImage& shot, QRect area) {
    for (int y = area.top(); y <= area.bottom(); ++y) {
      for (int x = area.left(); x <= area.right(); ++x) {
        if (near_colour(shot.pixel(x, y), palette::FG, 40)) return true;
      }
    }
    return false;
  };
  auto* tpr = find<IntSpinBox>("v_tpr");
  tpr->setText(QString());  // no digits that could pass for an arrow
  const QImage spin = tpr->grab().toImage();
  EXPECT_TRUE(has_arrow_pixels(spin, arrow_rect(tpr, QStyle::SC_SpinBoxUp)));
  EXPECT_TRUE(has_arrow_pixels(spin, arrow_rect(tpr, QStyle::SC_SpinBoxDown)));

  auto* cb = find<QComboBox>("v_wform");
  const QImage combo = cb->grab().toImage();
  // The choice box's arrow is looked for in its rightmost 12 pixels across the full height.
  EXPECT_TRUE(has_arrow_pixels(combo, QRect(cb->width() - 12, 0, 12, cb->height())));
}

TEST_F(MainWindow, ChoiceBoxPopupIsDark) {
  auto* cb = find<QComboBox>("v_wform");
  // The popup must be exposed before its viewport is grabbed, or the sampled pixels would not be
  // its painted colours.
  cb->showPopup();
  QAbstractItemView* view = cb->view();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(view->window()));
  // The last row is not the current item, so it shows the plain field colour.
  const QRect last = view->visualRect(view->model()->index(cb->count() - 1, 0));
  const QImage shot = view->viewport()->grab().toImage();
  ASSERT_TRUE(shot.rect().contains(last.center())) << last.y() << " " << shot.height();
  // The sample is taken 3 pixels in from the right edge, at the height of the last row's centre.
  const QRgb pixel = shot.pixel(shot.width() - 3, last.center().y());
  cb->hidePopup();
  EXPECT_TRUE(near_colour(pixel, palette::ENTR)) << QColor(pixel).name().toStdString();
}

}  // namespace
}  // namespace tessivar
