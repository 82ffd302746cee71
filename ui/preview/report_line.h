#pragma once

#include <QString>
#include <QStringList>

#include "ui/widgets.h"

namespace tessivar {

// The report line under the preview: items such as "Pulse 1 745" joined by " · ". When the line
// is too long for its width, whole items are left out, least important first (the tempo and the
// folded count before the channel counts and what was dropped), so that no figure is ever cut.
// The whole line is in the tooltip. An error shows in the theme's error colour instead.
class ReportLine : public ElidedLabel {
  Q_OBJECT

 public:
  explicit ReportLine(QWidget* parent = nullptr);

  void show_report(const QString& line);
  void show_error(const QString& why);
  void clear_line();
  bool is_error() const { return error_; }

  // The items of `line` that fit in `width` pixels as `fm` measures them, joined again.
  static QString fit_items(const QString& line, const QFontMetrics& fm, int width);

 protected:
  QString fitted(int width) const override;

 private:
  void set_colour(const char* colour);

  bool error_ = false;
};

}  // namespace tessivar
