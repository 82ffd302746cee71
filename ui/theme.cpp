/*
 * Sets the program's fonts and builds the window's one style sheet. use_fonts runs its body once.
 * It registers Open Sans as the substitute for Segoe UI and makes Segoe UI 9 the application
 * default. style_sheet writes its rules with @ names and fills them in with palette colours, image
 * paths and sizes measured from the bold title font. It then appends a pair of rules per palette
 * colour for widgets coloured through their fg and bg properties.
 */
#include "ui/theme.h"

#include <QApplication>
#include <QFontMetrics>
#include <QStringList>

namespace tessivar::theme {

void use_fonts() {
  // Substitutes are tried only when the family itself is missing, so no need to ask first.
  static const bool done = [] {
    QFont::insertSubstitutions(QStringLiteral("Segoe UI"),
                               QStringList{QStringLiteral("Open Sans")});
    // 9 points matches the bold 9pt the sheet gives group box titles and accent buttons, so plain
    // and bold text share one size.
    QApplication::setFont(segoe(9));
    // The lambda returns a value only so that a static can hold it: the language runs a static's
    // initialiser once, even when calls come from several threads, so later calls only read done.
    return true;
  }();
  (void)done;
}

QFont segoe(qreal points, bool bold, bool underline) {
  // The family is only named here; Qt picks the actual font when the QFont is used, which is when
  // the Open Sans substitution applies.
  QFont font(QStringLiteral("Segoe UI"));
  font.setPointSizeF(points);
  font.setBold(bold);
  font.setUnderline(underline);
  return font;
}

// Each call builds the sheet anew and measures the title font again; nothing is cached.
QString style_sheet() {
  using namespace palette;
  // The group box title sits centred on the top border line, as a labelled frame's does; the
  // margin above the line is as high as half the title.
  const int title_height = QFontMetrics(segoe(9, true)).height();
  // For example, a title 17 pixels high gives 8 above the line and 9 below it, so margin and
  // padding together span the whole title and the odd pixel goes below.
  const int above_line = title_height / 2;

  // Each @ name is filled in below; sizes are written as @ABOVEpx, so the number replaces only the
  // name and the unit stays.
  QString css = QStringLiteral(R"(
QFrame[kind="frame"] { background: @BG; border: none; }
QLabel, QCheckBox { background: @BG; color: @FG; }

QGroupBox {
  background: @BG2; border: 1px solid @SEP; font: bold 9pt "Segoe UI";
  margin-top: @ABOVEpx; padding-top: @BELOWpx;
}
QGroupBox::title {
  subcontrol-origin: margin; subcontrol-position: top left; left: 8px;
  padding: 0px; color: @ACC; background: @BG2;
}

QLineEdit {
  background: @ENTR; color: @FG; border: 1px solid @SEP; border-radius: 0px; padding: 1px 2px;
}

QAbstractSpinBox {
  background: @ENTR; color: @FG; border: 1px solid @SEP; border-radius: 0px;
  padding: 1px 2px;
}
QAbstractSpinBox::up-button, QAbstractSpinBox::down-button {
  subcontrol-origin: border; width: 11px; background: @BTN; border: none;
  border-left: 1px solid @SEP;
}
QAbstractSpinBox::up-button { subcontrol-position: top right; }
QAbstractSpinBox::down-button { subcontrol-position: bottom right; }
QAbstractSpinBox::up-arrow { image: url(@UP); width: 7px; height: 4px; }
QAbstractSpinBox::down-arrow { image: url(@DOWN); width: 7px; height: 4px; }

QComboBox {
  background: @ENTR; color: @FG; border: 1px solid @SEP; border-radius: 0px;
  padding: 1px 4px; selection-background-color: @ENTR; selection-color: @FG;
}
QComboBox:focus, QComboBox:on { background: @ENTR; color: @FG; }
QLineEdit:focus, QAbstractSpinBox:focus, QComboBox:focus { border: 1px solid @ACC; }
QLineEdit:disabled, QAbstractSpinBox:disabled, QComboBox:disabled { color: @FG2; background: @BG2; }
QLabel:disabled, QCheckBox:disabled { color: @FG2; }
QCheckBox::indicator {
  width: 12px; height: 12px; background: @ENTR; border: 1px solid @FG2;
}
QCheckBox::indicator:checked { background: @ACC; border: 1px solid @ACC; image: url(@CHECK); }
QCheckBox::indicator:disabled { border: 1px solid @SEP; }
QCheckBox::indicator:checked:disabled { background: @FG2; border: 1px solid @FG2; }
QComboBox::drop-down {
  subcontrol-origin: border; subcontrol-position: top right; width: 11px;
  background: @BTN; border: none; border-left: 1px solid @SEP;
}
QComboBox::down-arrow { image: url(@DOWN); width: 7px; height: 4px; }
QComboBox QAbstractItemView {
  background: @ENTR; color: @FG; border: 1px solid @SEP; outline: 0px;
  selection-background-color: @ACC; selection-color: @BG;
}

QPushButton {
  background: @BTN; color: @FG; border: 1px solid @SEP; border-radius: 0px; padding: 4px;
}
QPushButton:hover { background: @BTN_HOVER; }
QPushButton:focus { border: 1px solid @ACC; }
QPushButton[kind="accent"] {
  background: @ACC; color: @BG; border: none; font: bold 9pt "Segoe UI"; padding: 4px;
}
QPushButton[kind="accent"]:hover { background: @ACC_HOVER; }
QPushButton[kind="run"] {
  background: @RUN_BG; color: @RUN_FG; border: none; font: bold 11pt "Segoe UI";
  padding: 7px 16px;
}
QPushButton[kind="run"]:hover { background: @RUN_HOVER; }
QPushButton[kind="accent"]:focus, QPushButton[kind="run"]:focus { border: 1px solid @FG; }
QPushButton[kind="small"] { padding: 0px 8px; font: 8pt "Segoe UI"; }

QScrollBar { background: @BG2; border: 1px solid @SEP; }
QScrollBar::handle { background: @BTN; border: 1px solid @SEP; }
QScrollBar::add-line, QScrollBar::sub-line { background: @BTN; border: 1px solid @SEP; }
QScrollBar::add-page, QScrollBar::sub-page { background: @BG2; }

QFrame[kind="separator"] { background: @SEP; border: none; }

QProgressBar {
  background: @ENTR; color: @FG; border: 1px solid @SEP; border-radius: 0px;
  text-align: center;
}
QProgressBar::chunk { background: @ACC; }
QPlainTextEdit { background: @ENTR; color: @FG; border: 1px solid @SEP; }

QMessageBox { background: @BG; }
)");
  // Longest names first, so that "@BG2" is not taken for "@BG" followed by "2".
  const std::pair<const char*, QString> values[] = {
      {"@BTN_HOVER", BTN_HOVER},
      {"@ACC_HOVER", ACC_HOVER},
      {"@RUN_HOVER", RUN_HOVER},
      {"@RUN_BG", RUN_BG},
      {"@RUN_FG", RUN_FG},
      {"@ABOVE", QString::number(above_line)},
      {"@BELOW", QString::number(title_height - above_line)},
      {"@ENTR", ENTR},
      {"@DOWN", ARROW_DOWN},
      {"@CHECK", CHECK_MARK},
      {"@BG2", BG2},
      {"@FG2", FG2},
      {"@ACC", ACC},
      {"@SEP", SEP},
      {"@BTN", BTN},
      {"@UP", ARROW_UP},
      {"@BG", BG},
      {"@FG", FG},
  };
  // Each name is replaced everywhere before the next one is tried, so an inserted value must not
  // contain a later name; the colours and resource paths used hold no @.
  for (const auto& [name, value] : values) css.replace(QLatin1String(name), value);

  // Colours given widget by widget; more specific than the kind rules above.
  for (const char* colour : {BG, BG2, ENTR, FG, FG2, ACC, SEP, C_GRN, C_YLW, C_ORG, C_BLU, BTN,
                             RUN_BG, RUN_FG, WARN, ERR}) {
    // For ACC this yields *[fg="#648cff"] { color: #648cff; } and its bg twin; a widget matches
    // only when its property holds the exact palette string, in the same case.
    css += QStringLiteral("*[fg=\"%1\"] { color: %1; }\n*[bg=\"%1\"] { background: %1; }\n")
               .arg(QLatin1String(colour));
  }
  return css;
}

}  // namespace tessivar::theme
