#include "ui/preview/report_line.h"

#include <QFontMetrics>
#include <QStyle>
#include <vector>

#include "ui/builders.h"
#include "ui/theme.h"

namespace tessivar {

namespace {

const QString DOT = QStringLiteral(" \u00b7 ");

// How long an item stays when the line is short of room: what was dropped longest, then the
// channel counts before it, then the rest (the tempo, the folded count).
int importance(const QStringList& items, qsizetype i) {
  if (items[i].startsWith(QLatin1String("dropped "))) return 3;
  for (qsizetype j = i + 1; j < items.size(); ++j) {
    if (items[j].startsWith(QLatin1String("dropped "))) return 2;
  }
  return 1;
}

}  // namespace

ReportLine::ReportLine(QWidget* parent) : ElidedLabel(QString(), parent) {}

QString ReportLine::fit_items(const QString& line, const QFontMetrics& fm, int width) {
  if (fm.horizontalAdvance(line) <= width) return line;
  const QStringList items = line.split(DOT);
  std::vector<bool> kept(static_cast<std::size_t>(items.size()), true);
  const auto joined = [&](bool more) {
    QStringList shown;
    for (qsizetype i = 0; i < items.size(); ++i) {
      if (kept[static_cast<std::size_t>(i)]) shown << items[i];
    }
    if (more) shown << QStringLiteral("\u2026");
    return shown.join(DOT);
  };
  // Least important first, and within a rank from the end of the line.
  for (int rank = 1; rank <= 3; ++rank) {
    for (qsizetype i = items.size() - 1; i >= 0; --i) {
      if (importance(items, i) != rank) continue;
      kept[static_cast<std::size_t>(i)] = false;
      const QString shown = joined(rank > 1);
      if (fm.horizontalAdvance(shown) <= width) return shown;
    }
  }
  return QString();  // not even one item fits
}

QString ReportLine::fitted(int width) const {
  if (error_) return ElidedLabel::fitted(width);
  return fit_items(text(), fontMetrics(), width);
}

void ReportLine::set_colour(const char* colour) {
  ui::paint(this, colour, palette::BG2);
  style()->unpolish(this);  // the style sheet reads the colour anew
  style()->polish(this);
}

void ReportLine::show_report(const QString& line) {
  if (error_) set_colour(palette::FG2);
  error_ = false;
  setText(line);
}

void ReportLine::show_error(const QString& why) {
  if (!error_) set_colour(palette::ERR);
  error_ = true;
  setText(why);
}

void ReportLine::clear_line() {
  show_report(QString());
}

}  // namespace tessivar
