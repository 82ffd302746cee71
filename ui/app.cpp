#include "ui/app.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetrics>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QMouseEvent>
#include <QPushButton>
#include <QSettings>
#include <QShortcut>
#include <QStringList>
#include <QStyle>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "base/rounding.h"
#include "settings/choices.h"
#include "settings/fields.h"
#include "settings/settings.h"
#include "ui/builders.h"
#include "ui/platform.h"
#include "ui/theme.h"
#include "ui/widgets.h"

namespace tessivar {

using namespace palette;
using theme::segoe;

namespace {

using namespace ui;

// The tracker plays 60 ticks a second and a beat is four rows: at one tick a row that is
// 60 * 60 / 4 beats a minute, and a speed of n ticks a row plays n times slower.
constexpr std::int64_t BPM_AT_ONE_TICK_PER_ROW = 900;

QLineEdit* entry(const char* name, const char* accessible_name, const std::string& value) {
  auto* e = new QLineEdit(QString::fromStdString(value));
  e->setObjectName(QLatin1String(name));
  e->setAccessibleName(QLatin1String(accessible_name));
  return e;
}

// A line edit `chars` digits wide: Qt's own hint is seventeen x's wide.
void set_width_chars(QLineEdit* e, int chars) {
  e->ensurePolished();
  const QFontMetrics fm(e->font());
  const int frame = e->sizeHint().width() - 17 * fm.horizontalAdvance(QLatin1Char('x'));
  e->setFixedWidth(frame + chars * fm.horizontalAdvance(QLatin1Char('0')));
}

// A named integer field at its default value.
IntSpinBox* spin_box(const char* name, const char* accessible_name, std::int64_t value,
                     std::int64_t minimum, std::int64_t maximum, int width_chars) {
  auto* spin = new IntSpinBox(minimum, maximum, width_chars);
  spin->setObjectName(QLatin1String(name));
  spin->setAccessibleName(QLatin1String(accessible_name));
  spin->setText(QString::number(value));
  return spin;
}

// A named choice of `options`, showing `value`, `chars` characters wide.
QComboBox* choice_box(const char* name, const char* accessible_name, const QStringList& options,
                      const std::string& value, int chars) {
  auto* cb = new QComboBox;
  cb->setObjectName(QLatin1String(name));
  cb->setAccessibleName(QLatin1String(accessible_name));
  cb->addItems(options);
  cb->setCurrentText(QString::fromStdString(value));
  cb->setMinimumContentsLength(chars);
  cb->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  App::_fix_combo(cb);
  return cb;
}

template <typename Table>
QStringList names_of(const Table& table) {
  QStringList names;
  for (const auto& item : table) {
    names << QString::fromUtf8(item.name.data(), static_cast<qsizetype>(item.name.size()));
  }
  return names;
}

// The files and folders a drag carries; none unless every one is a local file or folder.
QStringList dropped_paths(const QMimeData* mime) {
  if (mime == nullptr || !mime->hasUrls()) return {};
  QStringList paths;
  for (const QUrl& url : mime->urls()) {
    if (!url.isLocalFile()) return {};
    const QFileInfo info(url.toLocalFile());
    if (!info.isFile() && !info.isDir()) return {};
    paths << info.absoluteFilePath();
  }
  return paths;
}

class LeftClickFocus : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::MouseButtonPress &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
      static_cast<QWidget*>(watched)->setFocus(Qt::MouseFocusReason);
    }
    return false;
  }
};

}  // namespace

App::App(AppPaths paths, QWidget* parent)
    : QWidget(parent),
      paths_(std::move(paths)),
      file_chooser_(
          [](QWidget* owner, const QString& title, const QString& folder, const QString& filters) {
            const std::unique_ptr<QFileDialog> dialog = _file_dialog(owner, title, folder, filters);
            return dialog->exec() == QDialog::Accepted ? dialog->selectedFiles() : QStringList();
          }),
      save_chooser_([](QWidget* owner, const QString& title, const QString& suggested,
                       const QString& filters) {
        const std::unique_ptr<QFileDialog> dialog = _save_dialog(owner, title, suggested, filters);
        return dialog->exec() == QDialog::Accepted ? dialog->selectedFiles().value(0) : QString();
      }),
      url_opener_(&platform::open_url) {
  setWindowTitle(QStringLiteral("Tessivar MIDI Converter  v") + QLatin1String(VERSION));
  ui::fill_window(this, BG);
  _set_icon(this);
  _style();
  _build();
  setAcceptDrops(true);
  for (const auto key : {Qt::Key_Return, Qt::Key_Enter}) {
    connect(new QShortcut(QKeySequence(key), this), &QShortcut::activated, this, &App::_enter);
  }
}

std::unique_ptr<QFileDialog> App::_file_dialog(QWidget* owner, const QString& title,
                                               const QString& folder, const QString& filters) {
  // Without a parent: a child would take the window's style sheet, whose label rule paints
  // dark boxes inside Qt's light dialog. Modal all the same, and placed over the window.
  auto dialog = std::make_unique<QFileDialog>(nullptr, title, folder, filters);
  dialog->setFileMode(QFileDialog::ExistingFiles);
  dialog->setWindowModality(Qt::ApplicationModal);
  if (owner != nullptr) {
    dialog->adjustSize();
    dialog->move(owner->geometry().center() - dialog->rect().center());
  }
  return dialog;
}

std::unique_ptr<QFileDialog> App::_save_dialog(QWidget* owner, const QString& title,
                                               const QString& suggested, const QString& filters) {
  std::unique_ptr<QFileDialog> dialog =
      _file_dialog(owner, title, QFileInfo(suggested).absolutePath(), filters);
  dialog->setAcceptMode(QFileDialog::AcceptSave);
  dialog->setFileMode(QFileDialog::AnyFile);
  dialog->setDefaultSuffix(QStringLiteral("uge"));
  // The window asks itself, the same way with every dialog.
  dialog->setOption(QFileDialog::DontConfirmOverwrite);
  dialog->selectFile(QFileInfo(suggested).fileName());
  return dialog;
}

void App::_enter() {
  if (auto* button = qobject_cast<QAbstractButton*>(QApplication::focusWidget())) {
    button->click();
    return;
  }
  _run();
}

void App::_set_icon(QWidget* window) const {
  // A missing or unreadable icon leaves the default one; there is nothing to tell the user.
  if (!QFileInfo(paths_.icon_path).isFile()) return;
  const QIcon icon(paths_.icon_path);
  if (!icon.availableSizes().isEmpty()) window->setWindowIcon(icon);
}

void App::_style() {
  theme::use_fonts();
  // Fusion: a flat base style that takes every colour from the style sheet.
  if (QApplication::style()->name().compare(QLatin1String("fusion"), Qt::CaseInsensitive) != 0) {
    QApplication::setStyle(QStringLiteral("Fusion"));
  }
  setStyleSheet(theme::style_sheet());
}

void App::_build() {
  const ConversionSettings defaults;

  auto* window_layout = new QVBoxLayout(this);
  window_layout->setContentsMargins(0, 0, 0, 0);
  window_layout->setSpacing(0);
  // The window takes the size of its contents and cannot be resized.
  window_layout->setSizeConstraint(QLayout::SetFixedSize);

  auto* body = new QFrame;
  body->setProperty(theme::KIND, theme::KIND_FRAME);
  window_layout->addWidget(body);
  QGridLayout* main = new_grid(body, QMargins(12, 8, 12, 8));

  // Each section is built whole and then placed, in this order, which is also the tab order.
  const QMargins section(10, 5, 10, 5);
  grid(main, _build_header(), 0, 0, Sticky::ew, QMargins(0, 0, 0, 8), 2);
  grid(main, _build_source(), 1, 0, Sticky::ew, section, 2);
  grid(main, _build_song_info(defaults), 2, 0, Sticky::ew, section, 2);
  grid(main, _build_conversion(), 3, 0, Sticky::ew, section, 2);
  grid(main, _build_timing(defaults), 4, 0, Sticky::nsew, section);
  grid(main, _build_channels(defaults), 4, 1, Sticky::nsew, section);
  grid(main, _build_preview(), 5, 0, Sticky::ew, section, 2);
  grid(main, _build_run_bar(), 6, 0, Sticky::ew, QMargins(0, 10, 0, 2), 2);
  grid(main, separator(), 7, 0, Sticky::ew, QMargins(0, 8, 0, 2), 2);
  grid(main, _build_footer(), 8, 0, Sticky::ew, {}, 2);
  _watch_fields();
}

QWidget* App::_build_header() {
  auto* header = new QFrame;
  paint(header, nullptr, BG2);
  QHBoxLayout* head = new_row(header, QMargins(0, 8, 0, 8));
  head->addWidget(
      plain_label(QStringLiteral("TESSIVAR"), FG, BG2, segoe(16, true), QMargins(12, 0, 12, 0)), 0,
      Qt::AlignVCenter);
  head->addWidget(
      plain_label(QStringLiteral("MIDI CONVERTER"), FG2, BG2, segoe(10), QMargins(2, 0, 2, 0)), 0,
      Qt::AlignVCenter);
  auto* strip = new QFrame;
  paint(strip, nullptr, BG2);
  QHBoxLayout* dots = new_row(strip);
  for (const char* colour : {C_GRN, C_YLW, C_ORG, C_BLU}) {
    dots->addSpacing(2);
    dots->addWidget(swatch(colour, 6), 0, Qt::AlignVCenter);
    dots->addSpacing(2);
  }
  head->addSpacing(12);
  head->addWidget(strip, 0, Qt::AlignVCenter);
  head->addSpacing(12);
  head->addStretch(1);
  QPushButton* about = button(QStringLiteral("Ab&out"), theme::KIND_ACCENT);
  about->setObjectName(QStringLiteral("about"));
  connect(about, &QPushButton::clicked, this, &App::_about);
  head->addWidget(about, 0, Qt::AlignVCenter);
  head->addSpacing(6);
  QLabel* version = plain_label(QStringLiteral("v") + QLatin1String(VERSION), FG2, BG2, segoe(8),
                                QMargins(12, 0, 12, 0));
  version->setObjectName(QStringLiteral("version"));
  head->addWidget(version, 0, Qt::AlignVCenter);
  return header;
}

QWidget* App::_build_source() {
  auto* source = new LabelFrame(QStringLiteral(" MIDI Source "), QColor(BG2));
  QGridLayout* src = new_grid(source, QMargins(8, 8, 8, 8));
  src->setColumnStretch(0, 1);
  midi_path = entry("midi_path", "MIDI file", "");
  midi_path->setFont(segoe(9));
  // A file dropped on the path goes to the window, which also sets the name.
  midi_path->setAcceptDrops(false);
  grid(src, midi_path, 0, 0, Sticky::ew, QMargins(0, 0, 6, 0));
  QPushButton* browse = button(QStringLiteral("&Browse…"));
  browse->setObjectName(QStringLiteral("browse"));
  connect(browse, &QPushButton::clicked, this, &App::_browse);
  grid(src, browse, 0, 1, Sticky::none);
  return source;
}

QWidget* App::_build_song_info(const ConversionSettings& defaults) {
  auto* info = new LabelFrame(QStringLiteral(" Song Info "), QColor(BG2));
  QGridLayout* inf = new_grid(info, QMargins(8, 8, 8, 8));
  v_name = entry("v_name", "Name", defaults.song_name);
  v_artist = entry("v_artist", "Artist", defaults.artist);
  v_comment = entry("v_comment", "Comment", defaults.comment);
  const std::pair<const char*, QLineEdit*> texts[] = {
      {"&Name", v_name}, {"&Artist", v_artist}, {"Co&mment", v_comment}};
  int col = 0;
  for (const auto& [caption, field] : texts) {
    auto* label = new QLabel(QLatin1String(caption) + QLatin1Char(':'));
    label->setBuddy(field);
    grid(inf, label, 0, col, Sticky::e, QMargins(8, 0, 2, 0));
    set_width_chars(field, 22);
    grid(inf, field, 0, col + 1, Sticky::none, QMargins(0, 0, 4, 0));
    col += 2;
  }
  return info;
}

QWidget* App::_build_timing(const ConversionSettings& defaults) {
  auto* timing = new LabelFrame(QStringLiteral(" Timing && Voice Split "), QColor(BG2));
  QGridLayout* tim = new_grid(timing, QMargins(10, 10, 10, 10));
  auto* tpr_label = new QLabel(QStringLiteral("&Ticks / Row:"));
  grid(tim, tpr_label, 0, 0, Sticky::e, QMargins(0, 3, 0, 3));
  v_tpr = spin_box("v_tpr", "Ticks / Row", defaults.ticks_per_row, 1, 255, 5);
  tpr_label->setBuddy(v_tpr);
  connect(v_tpr, &IntSpinBox::stepped, this, &App::_update_bpm);
  connect(v_tpr, &IntSpinBox::keyReleased, this, &App::_update_bpm);
  grid(tim, v_tpr, 0, 1, Sticky::w, QMargins(4, 0, 0, 0));
  lbl_bpm = tinted_label(QStringLiteral("≈ 75 BPM"), FG2);
  paint(lbl_bpm, FG2, BG2);  // its width shows: the frame's colour, not the labels' own
  lbl_bpm->setObjectName(QStringLiteral("lbl_bpm"));
  lbl_bpm->setAccessibleDescription(QStringLiteral("BPM estimate"));
  // Wide enough for the MIDI file's tempo that Arrange shows, so the window keeps its size.
  lbl_bpm->setMinimumWidth(QFontMetrics(lbl_bpm->font())
                               .horizontalAdvance(QStringLiteral("♩ = 888 from the MIDI file")));
  grid(tim, lbl_bpm, 0, 2, Sticky::w, QMargins(8, 0, 8, 0));
  grid(tim, separator(), 1, 0, Sticky::ew, QMargins(0, 8, 0, 8), 3);
  grid(tim, tinted_label(QStringLiteral("MIDI pitch thresholds:"), FG2), 2, 0, Sticky::w,
       QMargins(0, 0, 0, 4), 3);

  const auto threshold_row = [&](int row, const char* colour, const char* caption,
                                 IntSpinBox* spin) {
    grid(tim, swatch(colour, 5), row, 0, Sticky::e, QMargins(0, 0, 2, 0));
    grid(tim, new QLabel(QString::fromUtf8(caption)), row, 1, Sticky::w);
    grid(tim, spin, row, 2, Sticky::w, QMargins(4, 2, 4, 2));
  };
  v_p1thr = spin_box("v_p1thr", "Pulse 1 threshold", defaults.p1_threshold, 0, 127, 5);
  threshold_row(3, C_GRN, "Pulse 1  ≥", v_p1thr);
  v_p2thr = spin_box("v_p2thr", "Pulse 2 threshold", defaults.p2_threshold, 0, 127, 5);
  threshold_row(4, C_YLW, "Pulse 2  ≥", v_p2thr);
  grid(tim, tinted_label(QStringLiteral("(below P2 → Wave)"), FG2), 5, 1, Sticky::w, {}, 2);
  return timing;
}

QWidget* App::_build_channels(const ConversionSettings& defaults) {
  auto* channels = new LabelFrame(QStringLiteral(" Channel Settings "), QColor(BG2));
  QGridLayout* ch = new_grid(channels, QMargins(10, 10, 10, 10));
  const char* headings[] = {"", OCTAVE_HEADING, "Duty / Waveform", "Vol", "Level"};
  for (int c = 0; c < 5; ++c) {
    QLabel* heading = tinted_label(QLatin1String(headings[c]), FG2);
    heading->setFont(segoe(8, true));
    grid(ch, heading, 0, c, Sticky::none, QMargins(6, 0, 6, 4));
    if (c == 1) lbl_octave = heading;
  }
  // Wide enough for either meaning's heading (see _arrange_toggled): the window keeps its size.
  lbl_octave->setText(QString::fromUtf8(ARRANGED_OCTAVE_HEADING));
  const int arranged_width = lbl_octave->sizeHint().width();
  lbl_octave->setText(QString::fromUtf8(OCTAVE_HEADING));
  lbl_octave->setMinimumWidth(std::max(arranged_width, lbl_octave->sizeHint().width()));
  lbl_octave->setAlignment(Qt::AlignCenter);
  other_octaves_ = {QString::number(defaults.arranged_p1_octave),
                    QString::number(defaults.arranged_p2_octave),
                    QString::number(defaults.arranged_wave_octave)};

  // One row per channel: octave, duty or waveform, then volume and level where it has them.
  const auto channel_row = [ch](int row, const QString& name, const char* colour,
                                IntSpinBox* octave, QComboBox* shape, IntSpinBox* volume,
                                QComboBox* level) {
    // The swatch and the name share the cell; the name, laid later, lies over the swatch.
    grid(ch, swatch(colour, 5), row, 0, Sticky::e, QMargins(0, 0, 3, 0));
    auto* label = new QLabel(name);
    label->setFont(segoe(9, true));
    grid(ch, label, row, 0, Sticky::e, QMargins(12, 4, 4, 4));
    grid(ch, octave, row, 1, Sticky::none, QMargins(4, 0, 4, 0));
    grid(ch, shape, row, 2, Sticky::none, QMargins(6, 0, 6, 0));
    if (volume != nullptr) {
      grid(ch, volume, row, 3, Sticky::none, QMargins(4, 0, 4, 0));
    } else {
      grid(ch, tinted_label(QStringLiteral("—"), FG2), row, 3, Sticky::none);
    }
    if (level != nullptr) {
      grid(ch, level, row, 4, Sticky::none, QMargins(6, 0, 6, 0));
    } else {
      grid(ch, new QLabel, row, 4, Sticky::none);
    }
  };
  const QStringList duties = names_of(DUTIES);
  v_p1oct = spin_box("v_p1oct", "Pulse 1 octave", defaults.p1_octave, -3, 3, 4);
  v_p1duty = choice_box("v_p1duty", "Pulse 1 duty", duties, defaults.p1_duty, 11);
  v_p1vol = spin_box("v_p1vol", "Pulse 1 volume", defaults.p1_volume, 0, 15, 4);
  channel_row(1, QStringLiteral("Pulse 1"), C_GRN, v_p1oct, v_p1duty, v_p1vol, nullptr);
  v_p2oct = spin_box("v_p2oct", "Pulse 2 octave", defaults.p2_octave, -3, 3, 4);
  v_p2duty = choice_box("v_p2duty", "Pulse 2 duty", duties, defaults.p2_duty, 11);
  v_p2vol = spin_box("v_p2vol", "Pulse 2 volume", defaults.p2_volume, 0, 15, 4);
  channel_row(2, QStringLiteral("Pulse 2"), C_YLW, v_p2oct, v_p2duty, v_p2vol, nullptr);
  v_woct = spin_box("v_woct", "Wave octave", defaults.wave_octave, -3, 3, 4);
  v_wform = choice_box("v_wform", "Wave waveform", names_of(WAVEFORMS), defaults.waveform, 11);
  v_wlevel = choice_box("v_wlevel", "Wave level", names_of(LEVELS), defaults.wave_level, 7);
  channel_row(3, QStringLiteral("Wave"), C_ORG, v_woct, v_wform, nullptr, v_wlevel);
  return channels;
}

QWidget* App::_build_run_bar() {
  auto* run_bar = new QFrame;
  run_bar->setProperty(theme::KIND, theme::KIND_FRAME);
  QHBoxLayout* run_row = new_row(run_bar);
  QPushButton* run = button(QStringLiteral("  ▶   &Convert  "), theme::KIND_RUN);
  run->setObjectName(QStringLiteral("run"));
  connect(run, &QPushButton::clicked, this, &App::_run);
  run_row->addWidget(run, 0, Qt::AlignVCenter);
  run_row->addSpacing(8);
  QPushButton* save_as = button(QStringLiteral("Sa&ve As…"));
  save_as->setObjectName(QStringLiteral("save_as"));
  save_as->setAccessibleName(QStringLiteral("Save As"));
  save_as->setToolTip(QStringLiteral("Convert to a song file of your choice"));
  connect(save_as, &QPushButton::clicked, this, &App::_save_as);
  run_row->addWidget(save_as, 0, Qt::AlignVCenter);
  run_row->addSpacing(8);
  QPushButton* copy = button(QStringLiteral("Cop&y command"));
  copy->setObjectName(QStringLiteral("copy_command"));
  copy->setAccessibleName(QStringLiteral("Copy command"));
  copy->setToolTip(
      QStringLiteral("Put on the clipboard the tessivar-convert command that writes the song "
                     "Convert writes"));
  connect(copy, &QPushButton::clicked, this, &App::_copy_command);
  run_row->addWidget(copy, 0, Qt::AlignVCenter);
  run_row->addSpacing(14);
  // However long the text, the status line takes only the width the row has left.
  v_status = new ElidedLabel(QStringLiteral("Ready."));
  paint(v_status, RUN_FG, nullptr);
  connect(v_status, &ClickLabel::clicked, this, &App::_open_song_folder);
  v_status->setObjectName(QStringLiteral("v_status"));
  v_status->setAccessibleDescription(QStringLiteral("Status"));
  v_status->setFont(segoe(9));
  run_row->addWidget(v_status, 1, Qt::AlignVCenter);
  run_row->addSpacing(14);
  listen_button = button(QStringLiteral("&Listen"));
  listen_button->setObjectName(QStringLiteral("listen"));
  listen_button->setAccessibleName(QStringLiteral("Listen"));
  listen_button->setCheckable(true);
  listen_button->setToolTip(QStringLiteral("Play the previewed song as the Game Boy would"));
  connect(listen_button, &QPushButton::clicked, this, &App::_listen);
  run_row->addWidget(listen_button, 0, Qt::AlignVCenter);
  return run_bar;
}

QWidget* App::_build_footer() {
  auto* footer = new QFrame;
  paint(footer, nullptr, BG);
  QHBoxLayout* foot = new_row(footer);
  QLabel* credit =
      plain_label(QStringLiteral("Made by ") + QLatin1String(AUTHOR), FG2, BG, segoe(8));
  credit->setObjectName(QStringLiteral("credit"));
  foot->addWidget(credit, 0, Qt::AlignVCenter);
  foot->addStretch(1);
  auto* link = new ClickLabel(QString::fromUtf8(BLOG));
  link->setObjectName(QStringLiteral("blog_link"));
  link->setFont(segoe(8));
  paint(link, ACC, BG);
  link->setCursor(Qt::PointingHandCursor);
  connect(link, &ClickLabel::clicked, this, &App::_open_blog);
  foot->addWidget(link, 0, Qt::AlignVCenter);
  return footer;
}

void App::_fix_combo(QComboBox* cb) {
  cb->installEventFilter(new LeftClickFocus(cb));
}

void App::_update_bpm() {
  const std::optional<std::int64_t> ticks = parse_int(v_tpr->text().toStdString());
  if (!ticks) return;  // half-typed text: keep the last estimate
  if (*ticks > 0) {
    lbl_bpm->setText(
        QStringLiteral("≈ %1 BPM").arg(divide_half_even(BPM_AT_ONE_TICK_PER_ROW, *ticks)));
  } else {
    lbl_bpm->setText(QString());
  }
}

void App::_browse() {
  const QStringList paths =
      file_chooser_(this, QStringLiteral("Select MIDI file"), _last_folder(),
                    QStringLiteral("MIDI files (*.mid *.midi);;All files (*.*)"));
  if (!paths.isEmpty()) _set_midi_files(paths);
}

namespace {

std::unique_ptr<QSettings> settings_at(const QString& file) {
  if (file.isEmpty())
    return std::make_unique<QSettings>(QStringLiteral("Tessivar"), QStringLiteral("tessivar"));
  return std::make_unique<QSettings>(file, QSettings::IniFormat);
}

}  // namespace

QString App::_remembered(const char* key) const {
  return settings_at(paths_.settings_file)->value(QLatin1String(key)).toString();
}

void App::_remember(const char* key, const QString& value) const {
  settings_at(paths_.settings_file)->setValue(QLatin1String(key), value);
}

QString App::_last_folder() const {
  return _remembered(LAST_FOLDER);
}

void App::open_midi_file(const QString& path) {
  _set_midi_file(QFileInfo(path).absoluteFilePath());
}

bool App::open_midi_files(const QStringList& paths) {
  QStringList files;
  for (const QString& path : paths) {
    const QFileInfo info(path);
    if (info.isDir()) {
      // A folder stands for the MIDI files in it, by name.
      QDir folder(info.absoluteFilePath());
      for (const QFileInfo& file :
           folder.entryInfoList({QStringLiteral("*.mid"), QStringLiteral("*.midi")},
                                QDir::Files | QDir::Readable, QDir::Name | QDir::IgnoreCase)) {
        files << file.absoluteFilePath();
      }
    } else {
      files << info.absoluteFilePath();
    }
  }
  if (files.isEmpty()) return false;
  _set_midi_files(files);
  return true;
}

void App::_set_midi_file(const QString& path) {
  const QString native = QDir::toNativeSeparators(path);
  midi_path->setText(native);
  v_name->setText(QString::fromStdString(base_name(native.toStdString())));
  _remember(LAST_FOLDER, QFileInfo(path).absolutePath());
}

void App::_set_midi_files(const QStringList& paths) {
  if (paths.size() == 1) {
    _set_midi_file(paths.front());
    return;
  }
  QStringList native;
  for (const QString& path : paths) native << QDir::toNativeSeparators(path);
  midi_path->setText(join_midi_paths(native));
  _remember(LAST_FOLDER, QFileInfo(paths.front()).absolutePath());
}

void App::_open_blog() {
  url_opener_(QUrl(QString::fromUtf8(BLOG)));
}

void App::dragEnterEvent(QDragEnterEvent* event) {
  if (!dropped_paths(event->mimeData()).isEmpty()) event->acceptProposedAction();
}

void App::dropEvent(QDropEvent* event) {
  const QStringList paths = dropped_paths(event->mimeData());
  if (paths.isEmpty() || !open_midi_files(paths)) return;
  event->acceptProposedAction();
}

}  // namespace tessivar
