/*
 * Runs the batch one input at a time. start shows the dialog and queues step; step hands the next
 * input to a fresh worker thread; the worker posts its result line back to the dialog's thread,
 * where record counts it and queues the next step. Cancel only sets a flag that step reads, so the
 * file in hand always finishes. finish then lists the untouched inputs as cancelled and emits
 * all_done. Counters, lines_ and widgets change only in queued calls on the dialog's thread; the
 * worker itself uses only its input, convert_one_ and the queued call.
 */
#include "ui/batch/batch_dialog.h"

#include <QFileInfo>
#include <QLabel>
#include <QMetaObject>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <exception>
#include <utility>

#include "ui/builders.h"
#include "ui/theme.h"

namespace tessivar {

using namespace palette;

BatchDialog::BatchDialog(QStringList inputs, ConvertOne convert_one, QWidget* parent)
    : QDialog(parent), inputs_(std::move(inputs)), convert_one_(std::move(convert_one)) {
  setObjectName(QStringLiteral("batch_dialog"));
  setWindowTitle(QStringLiteral("Convert %1 files").arg(inputs_.size()));
  setModal(true);
  ui::fill_window(this, BG);

  QVBoxLayout* column = ui::new_column(this, QMargins(16, 14, 16, 14));
  heading_ = ui::plain_label(QString(), FG, BG, theme::segoe(10, true));
  heading_->setObjectName(QStringLiteral("batch_heading"));
  column->addWidget(heading_);
  column->addSpacing(8);
  progress_ = new QProgressBar;
  progress_->setObjectName(QStringLiteral("batch_progress"));
  progress_->setAccessibleName(QStringLiteral("Progress"));
  // The range is the input count, so with the "%v of %m" format three inputs read "0 of 3" up to
  // "3 of 3"; entries from add_failure are not counted in it.
  progress_->setRange(0, static_cast<int>(inputs_.size()));
  progress_->setValue(0);
  progress_->setFormat(QStringLiteral("%v of %m"));
  column->addWidget(progress_);
  column->addSpacing(8);
  log_ = new QPlainTextEdit;
  log_->setObjectName(QStringLiteral("batch_summary"));
  log_->setAccessibleName(QStringLiteral("Summary"));
  log_->setReadOnly(true);
  log_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  log_->setMinimumSize(520, 180);
  column->addWidget(log_, 1);
  column->addSpacing(10);
  button_ = ui::button(QStringLiteral("Cancel"));
  button_->setObjectName(QStringLiteral("batch_button"));
  // One button serves both roles: it reads Cancel while running and Close once finish renames it,
  // and cancel_or_close tells the two apart by running().
  connect(button_, &QPushButton::clicked, this, &BatchDialog::cancel_or_close);
  column->addWidget(button_, 0, Qt::AlignRight);
}

BatchDialog::~BatchDialog() {
  // The worker's lambda holds this, so the destructor waits for a conversion still in hand;
  // destroying the dialog mid-file blocks until convert_one_ returns.
  if (worker_.joinable()) worker_.join();
}

void BatchDialog::add_failure(const QString& entry) {
  // These count in failed_ but not in next_ or the progress bar, so they still reach the heading's
  // total: 3 inputs all converted plus 1 unreadable entry reads "Converted 3 of 4, 1 failed".
  lines_ << QStringLiteral("✗ ") + entry;
  ++failed_;
  log_->appendPlainText(lines_.back());
}

void BatchDialog::start() {
  heading_->setText(QStringLiteral("Converting %1 files…").arg(inputs_.size()));
  show();
  // Queued with a zero timer so the dialog can paint before the first conversion starts.
  QTimer::singleShot(0, this, &BatchDialog::step);
}

void BatchDialog::step() {
  // Cancel takes effect here: no further input is handed out, and finish lists the rest as
  // cancelled.
  if (cancelled_ || next_ >= inputs_.size()) {
    finish();
    return;
  }
  const QString input = inputs_[next_++];
  // Reaps the previous worker before the std::thread is reassigned, because assigning over a
  // joinable std::thread terminates the program; that worker has already queued its result, so the
  // wait is short.
  if (worker_.joinable()) worker_.join();
  working_ = true;
  worker_ = std::thread([this, input] {
    const QString name = QFileInfo(input).fileName();
    QString line;
    bool converted = false;
    try {
      line = QStringLiteral("✓ %1  →  %2").arg(name, convert_one_(input));
      converted = true;
    } catch (const std::exception& e) {
      line = QStringLiteral("✗ %1: %2").arg(name, QString::fromUtf8(e.what()));
    }
    // A queued call runs record on the dialog's thread, so the worker never touches counters or
    // widgets itself.
    QMetaObject::invokeMethod(
        this, [this, line, converted] { record(line, converted); }, Qt::QueuedConnection);
  });
}

void BatchDialog::record(const QString& line, bool converted) {
  working_ = false;
  lines_ << line;
  ++(converted ? converted_ : failed_);
  log_->appendPlainText(lines_.back());
  // next_ was advanced in step before the thread started, so it now equals the number of inputs
  // done.
  progress_->setValue(static_cast<int>(next_));
  QTimer::singleShot(0, this, &BatchDialog::step);
}

void BatchDialog::finish() {
  // left is what cancel skipped and is zero when every input ran. With 5 inputs and Cancel pressed
  // during the second, next_ is 2 and left is 3; if both converted, the heading reads "Converted 2
  // of 5, 3 cancelled".
  const qsizetype left = inputs_.size() - next_;
  QString heading =
      QStringLiteral("Converted %1 of %2").arg(converted_).arg(converted_ + failed_ + left);
  if (failed_ > 0) heading += QStringLiteral(", %1 failed").arg(failed_);
  if (left > 0) {
    heading += QStringLiteral(", %1 cancelled").arg(left);
    for (qsizetype i = next_; i < inputs_.size(); ++i) {
      lines_ << QStringLiteral("– %1: cancelled").arg(QFileInfo(inputs_[i]).fileName());
      log_->appendPlainText(lines_.back());
    }
  }
  heading_->setText(heading);
  // From here running() is false, so the next click on the button accepts the dialog.
  button_->setText(QStringLiteral("Close"));
  emit all_done();
}

void BatchDialog::cancel_or_close() {
  if (running()) {
    cancelled_ = true;
  } else {
    accept();
  }
}

QString BatchDialog::summary() const {
  // The heading comes first, then one line per entry in order: unreadable failures, each input's
  // result, then the cancelled ones.
  return heading_->text() + QLatin1Char('\n') + lines_.join(QLatin1Char('\n'));
}

}  // namespace tessivar
