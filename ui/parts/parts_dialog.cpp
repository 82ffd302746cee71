#include "ui/parts/parts_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QSpinBox>
#include <QStringList>
#include <QVBoxLayout>
#include <string>

#include "base/text.h"
#include "settings/choices.h"
#include "ui/builders.h"
#include "ui/theme.h"

namespace tessivar {

using namespace palette;

namespace {

// The channel box's items, in the order of PartChannel.
constexpr const char* CHANNEL_ITEMS[] = {"Auto", "Pulse 1", "Pulse 2", "Wave", "Noise", "Off"};
constexpr const char* HEADINGS[] = {"Part", "Name",       "MIDI ch.", "Program", "Notes",  "Range",
                                    "Role", "Auto plays", "Channel",  "Sound",   "Octave", "",
                                    ""};
// The columns that describe the part, before those that choose; the last two are the part's
// role and where it plays in the arrangement shown.
constexpr int FACTS = 8;
constexpr int COLUMNS = static_cast<int>(std::size(HEADINGS));
// A part's octave, as the main window's octave fields allow.
constexpr int MAX_OCTAVE = 3;

QLabel* cell(const QString& text, const char* fg = FG) {
  return ui::plain_label(text, fg, BG2, theme::segoe(9));
}

// A cell of the parts table, in the table's font. Made in the table: a widget made apart and
// placed there later would be styled again, and each placing scans the events waiting.
QLabel* table_cell(QWidget* table, const QString& text, const char* fg = FG) {
  auto* label = new QLabel(text, table);
  ui::paint(label, fg, BG2);
  return label;
}

bool pulse(PartChannel c) {
  return c == PartChannel::pulse1 || c == PartChannel::pulse2;
}

// "pulse2+pulse1+wave" as the channel box names them: "Pulse 2 + Pulse 1 + Wave".
QString channel_names(const std::string& played) {
  QStringList names;
  for (const QString& name : QString::fromStdString(played).split(QLatin1Char('+'))) {
    for (int c = 0; c < static_cast<int>(std::size(CHANNEL_ITEMS)); ++c) {
      if (name == QLatin1String(part_channel_name(static_cast<PartChannel>(c)))) {
        names << QLatin1String(CHANNEL_ITEMS[c]);
      }
    }
  }
  return names.join(QStringLiteral(" + "));
}

// A part's role as the arrangement gives it ("melody"), capitalised; "—" for none (off).
QString role_name(const std::string& role) {
  if (role.empty()) return QStringLiteral("—");
  QString name = QString::fromStdString(role);
  name[0] = name[0].toUpper();
  return name;
}

template <typename Table>
void add_names(QComboBox* box, const Table& table) {
  for (const auto& entry : table) {
    const QString name = QString::fromUtf8(entry.name.data(), static_cast<int>(entry.name.size()));
    box->addItem(name, name);
  }
}

}  // namespace

PartsDialog::PartsDialog(QWidget* parent) : QWidget(parent, Qt::Window) {
  setObjectName(QStringLiteral("parts_dialog"));
  setWindowTitle(QStringLiteral("Tessivar — Parts"));
  setAttribute(Qt::WA_StyledBackground);
  ui::fill_window(this, BG2);

  QVBoxLayout* column = ui::new_column(this, QMargins(12, 10, 12, 10));
  title_ = cell(QString(), FG2);
  title_->setObjectName(QStringLiteral("parts_title"));
  title_->setWordWrap(true);
  column->addWidget(title_);
  column->addSpacing(6);

  scroll_ = new QScrollArea;
  scroll_->setWidgetResizable(true);
  scroll_->setFrameShape(QFrame::NoFrame);
  ui::paint(scroll_->viewport(), nullptr, BG2);
  column->addWidget(scroll_, 1);

  auto* buttons = new QWidget;
  ui::paint(buttons, nullptr, BG2);
  QHBoxLayout* row = ui::new_row(buttons, QMargins(0, 8, 0, 0));
  QPushButton* copy = ui::button(QStringLiteral("Cop&y command"));
  copy->setObjectName(QStringLiteral("parts_copy_command"));
  copy->setAccessibleName(QStringLiteral("Copy command"));
  copy->setToolTip(QStringLiteral(
      "Put on the clipboard the tessivar-convert command that writes the song Convert writes"));
  connect(copy, &QPushButton::clicked, this, &PartsDialog::copy_command);
  row->addWidget(copy);
  row->addStretch(1);
  QPushButton* close = ui::button(QStringLiteral("Close"));
  close->setObjectName(QStringLiteral("parts_close"));
  connect(close, &QPushButton::clicked, this, &QWidget::close);
  connect(new QShortcut(QKeySequence(Qt::Key_Escape), this), &QShortcut::activated, this,
          &QWidget::close);
  row->addWidget(close);
  column->addWidget(buttons);
  resize(980, 420);
}

void PartsDialog::set_parts(const QString& file, const std::vector<FilePart>& parts,
                            const QString& why) {
  rows_.clear();
  // Made where it goes, so that the window's style reaches every cell as it is made, and hidden
  // until whole: a table made apart is styled again, cell by cell, when placed, and one on
  // screen lays itself out again for each row.
  auto* table = new QWidget(scroll_->viewport());
  table->hide();
  ui::paint(table, nullptr, BG2);
  table->setFont(theme::segoe(9));  // once for every cell, rather than a font a label
  QGridLayout* grid = ui::new_grid(table, QMargins());
  // The grid's own spacing rather than a padded cell a widget: a layout less for each.
  grid->setHorizontalSpacing(12);
  grid->setVerticalSpacing(4);
  if (parts.empty()) {
    scroll_->setWidget(table);  // the last file's rows go with the widget it replaces
    title_->setText(why.isEmpty() ? QStringLiteral("Choose a MIDI file to list its parts.") : why);
    return;
  }
  title_->setText(
      QStringLiteral("Parts of %1. Solo and Mute change what Listen plays; Convert writes "
                     "every part.")
          .arg(QFileInfo(file).fileName()));
  for (int c = 0; c < COLUMNS; ++c) {
    grid->addWidget(table_cell(table, QLatin1String(HEADINGS[c]), FG2), 0, c, Qt::AlignLeft);
  }
  // Every sound box eleven characters wide, measured once: asked of each box, the width costs
  // a fifth of the table.
  {
    QComboBox probe(table);
    probe.setMinimumContentsLength(11);
    probe.setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    sound_width_ = probe.sizeHint().width();
  }
  rows_.reserve(parts.size());
  for (const FilePart& part : parts) add_row(grid, part);
  grid->setColumnStretch(COLUMNS, 1);
  grid->setRowStretch(static_cast<int>(rows_.size()) + 1, 1);
  // Shown once whole: rows added to a table on screen would each lay the table out again.
  scroll_->setWidget(table);
}

void PartsDialog::add_row(QGridLayout* grid, const FilePart& part) {
  Row r;
  r.number = part.number;
  const int y = static_cast<int>(rows_.size()) + 1;
  const QString title = QString::fromStdString(display_name(part_title(part)));
  const QString who = QStringLiteral("%1 %2").arg(part.number).arg(title);
  const QString id = QString::number(part.number);
  const QString texts[] = {
      id,
      title,
      QString::number(part.channel + 1),
      QString::fromStdString(part.program_name),
      QString::number(part.notes),
      QString::fromStdString(note_name(part.low) + "–" + note_name(part.high)),
      role_name(part.role),
      channel_names(channels_played(part.automatic_kept)),
  };
  const auto place = [grid, y](QWidget* w, int column) {
    grid->addWidget(w, y, column, Qt::AlignLeft | Qt::AlignVCenter);
  };
  for (int c = 0; c < FACTS; ++c) {
    QLabel* label = table_cell(grid->parentWidget(), texts[c]);
    place(label, c);
    if (c == FACTS - 2) r.role = label;
    if (c == FACTS - 1) r.played = label;
  }
  r.role->setObjectName(QStringLiteral("part_role_") + id);
  r.played->setObjectName(QStringLiteral("part_plays_") + id);
  make_fields(r, id, who, grid->parentWidget());
  QWidget* fields[] = {r.channel, r.sound, r.octave, r.solo, r.mute};
  for (int c = 0; c < 5; ++c) place(fields[c], FACTS + c);
  offer_sounds(r);
  rows_.push_back(r);

  const std::size_t index = rows_.size() - 1;
  connect(r.channel, &QComboBox::currentIndexChanged, this, [this, index] {
    offer_sounds(rows_[index]);
    emit changed();
  });
  connect(r.sound, &QComboBox::currentIndexChanged, this, &PartsDialog::changed);
  connect(r.octave, &QSpinBox::valueChanged, this, &PartsDialog::changed);
  connect(r.solo, &QCheckBox::toggled, this, &PartsDialog::changed);
  connect(r.mute, &QCheckBox::toggled, this, &PartsDialog::changed);
}

void PartsDialog::make_fields(Row& r, const QString& id, const QString& who, QWidget* table) {
  r.channel = new QComboBox(table);
  r.channel->setObjectName(QStringLiteral("part_channel_") + id);
  r.channel->setAccessibleName(QStringLiteral("Channel of ") + who);
  for (const char* item : CHANNEL_ITEMS) r.channel->addItem(QLatin1String(item));
  r.sound = new QComboBox(table);
  r.sound->setObjectName(QStringLiteral("part_sound_") + id);
  r.sound->setAccessibleName(QStringLiteral("Sound of ") + who);
  r.sound->setFixedWidth(sound_width_);
  for (QComboBox* box : {r.channel, r.sound}) ui::fix_combo(box);
  r.octave = new QSpinBox(table);
  r.octave->setObjectName(QStringLiteral("part_octave_") + id);
  r.octave->setAccessibleName(QStringLiteral("Octave of ") + who);
  r.octave->setRange(-MAX_OCTAVE, MAX_OCTAVE);
  r.solo = new QCheckBox(QStringLiteral("Solo"), table);
  r.solo->setObjectName(QStringLiteral("part_solo_") + id);
  r.solo->setAccessibleName(QStringLiteral("Solo ") + who);
  r.mute = new QCheckBox(QStringLiteral("Mute"), table);
  r.mute->setObjectName(QStringLiteral("part_mute_") + id);
  r.mute->setAccessibleName(QStringLiteral("Mute ") + who);
  for (QCheckBox* box : {r.solo, r.mute}) ui::paint(box, nullptr, BG2);
}

void PartsDialog::offer_sounds(const Row& row) {
  const QSignalBlocker quiet(row.sound);
  row.sound->clear();
  const auto channel = static_cast<PartChannel>(row.channel->currentIndex());
  if (pulse(channel) || channel == PartChannel::wave) {
    // No data: the sound the part's program gives.
    row.sound->addItem(QStringLiteral("By program"), QString());
    if (pulse(channel)) {
      add_names(row.sound, DUTIES);
    } else {
      add_names(row.sound, WAVEFORMS);
    }
  } else {
    row.sound->addItem(channel == PartChannel::noise ? QStringLiteral("Drum kit")
                                                     : QStringLiteral("—"));
  }
  const bool pitched = pulse(channel) || channel == PartChannel::wave;
  row.sound->setEnabled(pitched);
  row.octave->setEnabled(pitched);
}

void PartsDialog::show_reading(const QString& file_name, int elapsed_ms) {
  if (elapsed_ms == 0) {
    rows_.clear();
    scroll_->setWidget(new QWidget);
    ui::paint(scroll_->widget(), nullptr, BG2);
  }
  title_->setText(
      QStringLiteral("Reading the parts of %1…").arg(file_name) +
      (elapsed_ms > 0 ? QStringLiteral("  %1 s").arg(elapsed_ms / 1000.0, 0, 'f', 1) : QString()));
  title_->repaint();
}

void PartsDialog::show_played(const std::vector<PartReport>& parts) {
  for (const Row& row : rows_) {
    for (const PartReport& part : parts) {
      if (part.number == row.number) {
        row.role->setText(role_name(part.role));
        row.played->setText(channel_names(channels_played(part.kept)));
      }
    }
  }
}

PartChoice PartsDialog::choice(const Row& row) const {
  PartChoice c;
  c.part = std::to_string(row.number);
  c.channel = static_cast<PartChannel>(row.channel->currentIndex());
  const std::string sound = row.sound->currentData().toString().toStdString();
  if (pulse(c.channel)) c.duty = sound;
  if (c.channel == PartChannel::wave) c.shape = sound;
  if (row.octave->isEnabled()) c.octave = row.octave->value();
  return c;
}

PartMap PartsDialog::map() const {
  PartMap map;
  for (const Row& row : rows_) {
    PartChoice c = choice(row);
    if (c.channel != PartChannel::automatic) map.push_back(std::move(c));
  }
  return map;
}

PartMap PartsDialog::heard_map() const {
  bool soloed = false;
  for (const Row& row : rows_) soloed = soloed || row.solo->isChecked();
  PartMap map;
  for (const Row& row : rows_) {
    PartChoice c = choice(row);
    if (row.mute->isChecked() || (soloed && !row.solo->isChecked())) {
      c = PartChoice{c.part, PartChannel::off, {}, {}, 0};
    }
    if (c.channel != PartChannel::automatic) map.push_back(std::move(c));
  }
  return map;
}

}  // namespace tessivar
