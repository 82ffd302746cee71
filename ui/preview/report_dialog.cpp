/*
 * Shows the song's report in a window of three parts, top to bottom: the selectable report line,
 * the warnings in the warning colour, and a read-only text of the report that takes the spare
 * height. The window closes with its button or with Escape. show_report fills all three parts at
 * once and hides the line and the warnings label when they are empty, so a song without warnings
 * shows only the text.
 */
#include "ui/preview/report_dialog.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

#include "ui/builders.h"
#include "ui/theme.h"

namespace tessivar {

using namespace palette;

ReportDialog::ReportDialog(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("report_dialog"));
  ui::fill_window(this, BG);

  QVBoxLayout* column = ui::new_column(this, QMargins(16, 14, 16, 14));
  line_ = ui::tinted_label(QString(), FG);
  line_->setObjectName(QStringLiteral("report_line"));
  line_->setAccessibleDescription(QStringLiteral("Report line"));
  line_->setWordWrap(true);
  line_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  column->addWidget(line_);
  column->addSpacing(6);
  warnings_label_ = ui::tinted_label(QString(), WARN);
  warnings_label_->setObjectName(QStringLiteral("report_warnings"));
  warnings_label_->setAccessibleDescription(QStringLiteral("Warnings"));
  warnings_label_->setWordWrap(true);
  warnings_label_->setFont(theme::segoe(9, true));
  column->addWidget(warnings_label_);
  column->addSpacing(8);
  text_ = new QPlainTextEdit;
  text_->setObjectName(QStringLiteral("report_text"));
  text_->setAccessibleName(QStringLiteral("Report"));
  text_->setReadOnly(true);
  text_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  text_->setFont(theme::segoe(9));
  text_->setMinimumSize(640, 300);
  column->addWidget(text_, 1);
  column->addSpacing(10);
  QPushButton* close = ui::button(QStringLiteral("Close"));
  close->setObjectName(QStringLiteral("report_close"));
  connect(close, &QPushButton::clicked, this, &QDialog::close);
  column->addWidget(close, 0, Qt::AlignRight);
  connect(new QShortcut(QKeySequence(Qt::Key_Escape), this), &QShortcut::activated, this,
          &QDialog::close);
}

void ReportDialog::show_report(const QString& file, const QString& report,
                               const QStringList& warnings, const QString& line) {
  line_->setText(line);
  line_->setVisible(!line.isEmpty());
  // The title names the file, or stays generic when no file is known.
  setWindowTitle(file.isEmpty() ? QStringLiteral("Tessivar — Report")
                                : QStringLiteral("Tessivar — Report of ") + file);
  // warnings_ keeps the plain list for warnings(), while the label shows each item prefixed with
  // "⚠ Warning: ".
  warnings_ = warnings;
  QStringList lines;
  for (const QString& warning : warnings) lines << QStringLiteral("⚠ Warning: ") + warning;
  warnings_label_->setText(lines.join(QLatin1Char('\n')));
  warnings_label_->setVisible(!warnings.isEmpty());
  text_->setPlainText(report);
}

// Reads back exactly what the text area shows.
QString ReportDialog::report() const {
  return text_->toPlainText();
}

}  // namespace tessivar
