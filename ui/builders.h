#pragma once

#include <QFont>
#include <QMargins>
#include <QString>

class QComboBox;
class QFrame;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QVBoxLayout;
class QWidget;

// Small builders shared by the main window and the About dialog.
namespace tessivar::ui {

// Where a widget sits in its grid cell: centred, against the east or west side,
// stretched across, or filling the cell.
enum class Sticky { none, e, w, ew, nsew };

// Puts `w` in a grid cell with `pad` outside it. The grids have no spacing of their own, so
// the pads of neighbours add up instead of overlapping.
void grid(QGridLayout* g, QWidget* w, int row, int col, Sticky sticky, QMargins pad = {},
          int colspan = 1);
// Adds `w` to a column, centred unless stretched, with `pad` outside it.
void stack(QVBoxLayout* column, QWidget* w, bool stretch, QMargins pad = {});

QGridLayout* new_grid(QWidget* parent, QMargins padding);
QHBoxLayout* new_row(QWidget* parent, QMargins padding = {});
QVBoxLayout* new_column(QWidget* parent, QMargins padding = {});

// Gives `w` its own text and background colours (palette values; null keeps the theme's).
void paint(QWidget* w, const char* fg, const char* bg);
// Fills a window's background with `colour` (a palette value) under its children.
void fill_window(QWidget* w, const char* colour);
// Shows a window of the main window's (Parts, Report, expanded preview) in front, with the focus.
void bring_forward(QWidget* window);
// A label coloured on its own rather than by the theme (header, footer, About dialog);
// `padding` is inner spacing, in the label's background.
QLabel* plain_label(const QString& text, const char* fg, const char* bg, const QFont& font,
                    QMargins padding = {});
// A themed label (background BG) with its own text colour.
QLabel* tinted_label(const QString& text, const char* fg);
// Two blanks on a colour, two digits of its font wide and one line high.
QLabel* swatch(const char* colour, qreal points);
// A one-pixel line across (horizontal) or down (vertical) its cell.
QFrame* separator(Qt::Orientation orientation = Qt::Horizontal);
// A themed push button; `kind` picks the accent or run variant.
QPushButton* button(const QString& text, const char* kind = nullptr);
// Makes a left click give `cb` the keyboard focus, whatever its focus policy.
void fix_combo(QComboBox* cb);

}  // namespace tessivar::ui
