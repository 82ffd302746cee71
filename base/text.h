#pragma once

// Text that comes from a MIDI file, a track's name above all, in and out: a file says nothing of
// its text's encoding, so a name that is valid UTF-8 is read as UTF-8 and any other as Latin-1
// (the common encoding of older files). Names are matched as a user types them (case folded,
// without the blanks and NULs some files pad them with) and printed as valid UTF-8 that cannot
// move a terminal's cursor or flood it.

#include <cstddef>
#include <string>
#include <string_view>

namespace tessivar {

// The most characters a name takes when printed.
inline constexpr std::size_t DISPLAY_CHARACTERS = 200;

// The code points of `bytes`: UTF-8 where all of it is valid UTF-8, else Latin-1.
std::u32string decode_text(std::string_view bytes);

// `bytes` without the blanks and NULs around it.
std::string_view trim_name(std::string_view bytes);

// Unicode simple case folding, for Latin-1, Latin Extended-A and -B, Greek, Cyrillic and a few
// more: 'É' and 'é' both give 'é', 'Σ' 'σ' and 'ς' give 'σ'. Other code points stay.
char32_t fold_case(char32_t c);

// Whether two names agree as the user means them: trimmed, decoded and case folded.
bool same_name(std::string_view a, std::string_view b);

// Text to print: valid UTF-8, control characters escaped ("\x1b"), at most `most` characters
// (the last of them an ellipsis when cut).
std::string display_text(std::string_view bytes, std::size_t most = DISPLAY_CHARACTERS);

// A path, or a message that holds one, to print on one line: its bytes as they are (a name that is
// not UTF-8 still names its file), but control characters escaped ("\x1b", "\x0a"), so that a
// file's name cannot move a terminal's cursor or break the line.
std::string display_path(std::string_view bytes);

// A name to print: trimmed, then as display_text.
std::string display_name(std::string_view bytes);

// The whole text as a JSON string, quotes included: valid UTF-8, control characters escaped.
std::string json_text(std::string_view bytes);

}  // namespace tessivar
