#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

class QLineEdit;
class QWidget;

namespace tessivar {

// Typed text in the MIDI file field: one path, or several each in double quotes. A typed path
// that names a file is that file, quotes and all.
QStringList split_midi_paths(const QString& text);
// Several paths as the field shows them, each in double quotes; one path as it is.
QString join_midi_paths(const QStringList& paths);

// What a drop of files and folders stands for: the files, each folder's MIDI files by name, and
// the entries of a folder that look like MIDI files but cannot be read (with why).
struct DroppedFiles {
  QStringList files;
  QStringList unreadable;  // "name: why"
};
DroppedFiles midi_files_in(const QStringList& paths);

// The MIDI Source section: the field and Browse. The files chosen or dropped are kept as a
// list of paths; the field shows them and is read only when the user types in it.
class MidiSource : public QObject {
  Q_OBJECT

 public:
  explicit MidiSource(QObject* parent = nullptr);

  QWidget* frame() const { return frame_; }

  // The files as chosen, dropped or typed, in order; absolute when chosen or dropped.
  const QStringList& files() const { return files_; }
  // What could not be read of a dropped folder, for the summary of its conversion.
  const QStringList& unreadable() const { return unreadable_; }
  // True when the files came from text typed in the field, rather than chosen or dropped.
  bool typing() const { return typed_; }
  // Shows `files` in the field and keeps them as they are.
  void set_files(const QStringList& files, const QStringList& unreadable = {});

 signals:
  void files_changed();
  void browse_clicked();

 private:
  void typed(const QString& text);

  QWidget* frame_ = nullptr;
  QLineEdit* field_ = nullptr;
  QStringList files_;
  QStringList unreadable_;
  bool setting_ = false;  // the field shows files set here: nothing to read back
  bool typed_ = false;
};

}  // namespace tessivar
