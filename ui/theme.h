#pragma once

#include <QFont>
#include <QString>

namespace tessivar {

// The window's named colours.
namespace palette {
inline constexpr char BG[] = "#13132b";
inline constexpr char BG2[] = "#1c1c3a";
inline constexpr char ENTR[] = "#22224a";
inline constexpr char FG[] = "#e8e8ff";
inline constexpr char FG2[] = "#9090b8";
inline constexpr char ACC[] = "#648cff";
inline constexpr char SEP[] = "#2a2a52";
inline constexpr char C_GRN[] = "#4caf50";
inline constexpr char C_YLW[] = "#ffd740";
inline constexpr char C_ORG[] = "#ff6d00";
inline constexpr char C_BLU[] = "#648cff";
inline constexpr char BTN[] = "#1e1e42";
inline constexpr char RUN_BG[] = "#1a3a1a";
inline constexpr char RUN_FG[] = "#80ee80";
inline constexpr char WARN[] = "#ffb74d";  // what a game will not play as the song is
inline constexpr char ERR[] = "#ff6e6e";   // why there is no song
// Hover colours of the three button kinds.
inline constexpr char BTN_HOVER[] = "#2a2a5a";
inline constexpr char ACC_HOVER[] = "#7aa0ff";
inline constexpr char RUN_HOVER[] = "#254025";
}  // namespace palette

namespace theme {

// Segoe UI is a Windows font; elsewhere "Segoe UI" resolves to Open Sans so that the layout
// does not depend on whichever sans a machine happens to have. Widgets placed without a font
// take the toolkit's default, which on Windows is Segoe UI 9: make it that everywhere, for the
// same reason. Must run before the first font is resolved; later calls do nothing.
void use_fonts();

// "Segoe UI" at a point size.
QFont segoe(qreal points, bool bold = false, bool underline = false);

// The style sheet of every themed widget kind, and of the widgets coloured one by one. Buttons,
// frames and separators pick their variant through the "kind" property (see the KIND_*
// values). One sheet for the whole window: per-widget sheets cost start-up time.
QString style_sheet();

// Widgets coloured one by one carry their colours in these properties (palette values).
inline constexpr char FG_PROPERTY[] = "fg";
inline constexpr char BG_PROPERTY[] = "bg";

inline constexpr char KIND[] = "kind";
inline constexpr char KIND_FRAME[] = "frame";    // themed frame
inline constexpr char KIND_ACCENT[] = "accent";  // header "About" button
inline constexpr char KIND_RUN[] = "run";        // Convert button
inline constexpr char KIND_SEP[] = "separator";  // horizontal separator
inline constexpr char KIND_SMALL[] = "small";    // a button in a line of text (Expand)

// Resource paths of the arrow images the style sheet draws on spin and choice boxes.
inline constexpr char ARROW_UP[] = ":/tessivar/arrow-up.png";
inline constexpr char ARROW_DOWN[] = ":/tessivar/arrow-down.png";
// The tick of a checked check box.
inline constexpr char CHECK_MARK[] = ":/tessivar/check.png";

}  // namespace theme
}  // namespace tessivar
