#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>
#include <functional>
#include <thread>

class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;

namespace tessivar {

// Converts several MIDI files one after the other, with a progress bar and Cancel, and then
// shows what became of each: the song written, or why there is none. A failure never stops the
// files after it. The window's style sheet reaches it as its child.
class BatchDialog : public QDialog {
  Q_OBJECT

 public:
  // Converts one input, on a thread of its own; returns the song's path as shown to the user, and
  // throws (any std::exception) with the reason when there is no song.
  using ConvertOne = std::function<QString(const QString& input)>;

  BatchDialog(QStringList inputs, ConvertOne convert_one, QWidget* parent = nullptr);
  ~BatchDialog() override;

  // A line of the summary for what could not be converted before the start ("name: why").
  void add_failure(const QString& entry);

  // Starts the conversions; the dialog shows itself.
  void start();

  int converted() const { return converted_; }
  int failed() const { return failed_; }
  bool running() const { return working_ || (next_ < inputs_.size() && !cancelled_); }
  // The summary as shown: a line per input.
  QString summary() const;

 signals:
  // Every input converted, failed or cancelled; the summary is shown.
  void all_done();

 private:
  void step();
  void record(const QString& line, bool converted);
  void finish();
  void cancel_or_close();

  QStringList inputs_;
  ConvertOne convert_one_;
  qsizetype next_ = 0;
  int converted_ = 0;
  int failed_ = 0;
  bool cancelled_ = false;
  bool working_ = false;  // a file is in hand
  QStringList lines_;
  std::thread worker_;  // converts the file in hand, so that the window goes on meanwhile

  QLabel* heading_ = nullptr;
  QProgressBar* progress_ = nullptr;
  QPlainTextEdit* log_ = nullptr;
  QPushButton* button_ = nullptr;
};

}  // namespace tessivar
