/*
 * Converts the MIDI path field's text to a list of paths and back, expands dropped folders into
 * their MIDI files, and builds the MIDI Source frame. MidiSource keeps files_ as the list in use.
 * set_files shows that list in the field with setting_ raised, so typed ignores the textChanged it
 * causes. Text the user types is split back into files_ and marks the list as typed. Both paths
 * end by emitting files_changed.
 */
#include "ui/form/midi_source.h"

#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>

#include "ui/builders.h"
#include "ui/theme.h"
#include "ui/widgets.h"

namespace tessivar {

using namespace ui;

QStringList split_midi_paths(const QString& text) {
  const QString trimmed = text.trimmed();
  // Text without a leading quote, or a quoted string that names an existing file, is taken as a
  // single path. For example, a.mid gives ["a.mid"], "a.mid" "b.mid" gives two paths, and empty
  // text gives an empty list.
  if (!trimmed.startsWith(QLatin1Char('"')) || QFileInfo(trimmed).isFile()) {
    return trimmed.isEmpty() ? QStringList() : QStringList{trimmed};
  }
  QStringList paths;
  static const QRegularExpression quoted(QStringLiteral("\"([^\"]*)\""));
  // Each pair of quotes yields its trimmed contents. Text between pairs and an unmatched quote are
  // dropped, and blank pairs are skipped.
  for (auto it = quoted.globalMatch(trimmed); it.hasNext();) {
    const QString path = it.next().captured(1).trimmed();
    if (!path.isEmpty()) paths << path;
  }
  return paths;
}

QString join_midi_paths(const QStringList& paths) {
  // A single path stays unquoted, so split_midi_paths reads it back as one. An empty list joins to
  // an empty string.
  if (paths.size() == 1) return paths.front();
  QStringList quoted;
  for (const QString& path : paths) quoted << QLatin1Char('"') + path + QLatin1Char('"');
  return quoted.join(QLatin1Char(' '));
}

DroppedFiles midi_files_in(const QStringList& paths) {
  DroppedFiles dropped;
  for (const QString& path : paths) {
    const QFileInfo info(path);
    // Anything that is not a folder is kept as a file, without checking that it exists.
    if (!info.isDir()) {
      dropped.files << info.absoluteFilePath();
      continue;
    }
    // A folder stands for the MIDI files in it, by name; what cannot be converted is said so.
    const QDir folder(info.absoluteFilePath());
    // The name filter also lists folders, system and hidden entries that match, so they can be
    // reported. Entries are sorted by name, ignoring case.
    const QFileInfoList entries = folder.entryInfoList(
        {QStringLiteral("*.mid"), QStringLiteral("*.midi")},
        QDir::Files | QDir::Dirs | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot,
        QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo& entry : entries) {
      if (entry.isFile() && entry.isReadable()) {
        dropped.files << entry.absoluteFilePath();
      } else if (entry.isFile()) {
        dropped.unreadable << entry.fileName() + QStringLiteral(": cannot be read");
      } else if (!entry.isDir() || entry.isSymLink()) {
        dropped.unreadable << entry.fileName() + QStringLiteral(": not a file");
      }
    }
  }
  return dropped;
}

MidiSource::MidiSource(QObject* parent) : QObject(parent) {
  auto* source = new LabelFrame(QStringLiteral(" MIDI Source "), QColor(palette::BG2));
  QGridLayout* src = new_grid(source, QMargins(8, 8, 8, 8));
  // Column 0 stretches, so the field takes the spare width and Browse keeps its own size.
  src->setColumnStretch(0, 1);
  field_ = new QLineEdit;
  field_->setObjectName(QStringLiteral("midi_path"));
  field_->setAccessibleName(QStringLiteral("MIDI file"));
  field_->setFont(theme::segoe(9));
  // A file dropped on the path goes to the window, which also sets the name.
  field_->setAcceptDrops(false);
  grid(src, field_, 0, 0, Sticky::ew, QMargins(0, 0, 6, 0));
  QPushButton* browse = button(QStringLiteral("&Browse…"));
  browse->setObjectName(QStringLiteral("browse"));
  connect(browse, &QPushButton::clicked, this, &MidiSource::browse_clicked);
  grid(src, browse, 0, 1, Sticky::none);
  connect(field_, &QLineEdit::textChanged, this, &MidiSource::typed);
  frame_ = source;
}

void MidiSource::set_files(const QStringList& files, const QStringList& unreadable) {
  QStringList native;
  // Native separators are only for display; files_ keeps the paths exactly as passed in.
  for (const QString& path : files) native << QDir::toNativeSeparators(path);
  files_ = files;
  unreadable_ = unreadable;
  typed_ = false;
  // The flag is raised around setText so typed ignores the textChanged this causes and does not
  // overwrite files_.
  setting_ = true;
  field_->setText(join_midi_paths(native));
  setting_ = false;
  emit files_changed();
}

void MidiSource::typed(const QString& text) {
  if (setting_) return;
  // Typed text replaces the list and clears unreadable, since no folder drop lies behind it.
  files_ = split_midi_paths(text);
  unreadable_.clear();
  typed_ = true;
  emit files_changed();
}

}  // namespace tessivar
