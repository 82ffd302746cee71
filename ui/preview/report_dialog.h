#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>

class QLabel;
class QPlainTextEdit;

namespace tessivar {

// The whole report of the previewed song, as --report prints it, under the warnings the command
// line would print for it. A window beside the main one, kept up to date with the preview while
// it is open. The window's style sheet reaches it as its child.
class ReportDialog : public QDialog {
  Q_OBJECT

 public:
  explicit ReportDialog(QWidget* parent = nullptr);

  // `file` names the previewed MIDI file in the title; `report` is several lines; `line` is the
  // report line as a whole, which the main window may have to shorten.
  void show_report(const QString& file, const QString& report, const QStringList& warnings,
                   const QString& line = {});

  QString report() const;
  QStringList warnings() const { return warnings_; }

 private:
  QLabel* line_ = nullptr;
  QLabel* warnings_label_ = nullptr;
  QPlainTextEdit* text_ = nullptr;
  QStringList warnings_;
};

}  // namespace tessivar
