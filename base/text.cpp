#include "base/text.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <utility>

namespace tessivar {

namespace {

// One run of Unicode's simple case folding: each code point of first..last maps to itself plus
// `delta`, or, in a run of alternating capital and small letters, every other one from `first`.
struct Fold {
  char32_t first;
  char32_t last;
  std::int32_t delta;
  bool alternate;
};

constexpr Fold FOLDS[] = {
    {0x41, 0x5A, 32, false},
    {0xB5, 0xB5, 0x3BC - 0xB5, false},  // micro sign: mu
    {0xC0, 0xD6, 32, false},
    {0xD8, 0xDE, 32, false},
    {0x100, 0x12F, 1, true},
    {0x132, 0x137, 1, true},
    {0x139, 0x148, 1, true},
    {0x14A, 0x177, 1, true},
    {0x178, 0x178, 0xFF - 0x178, false},  // Y with diaeresis
    {0x179, 0x17E, 1, true},
    {0x17F, 0x17F, 0x73 - 0x17F, false},  // long s
    {0x1CD, 0x1DC, 1, true},
    {0x1DE, 0x1EF, 1, true},
    {0x1F8, 0x21F, 1, true},
    {0x222, 0x233, 1, true},
    {0x345, 0x345, 0x3B9 - 0x345, false},  // ypogegrammeni: iota
    {0x370, 0x373, 1, true},
    {0x376, 0x376, 1, false},
    {0x37F, 0x37F, 0x3F3 - 0x37F, false},
    {0x386, 0x386, 0x3AC - 0x386, false},
    {0x388, 0x38A, 37, false},
    {0x38C, 0x38C, 64, false},
    {0x38E, 0x38F, 63, false},
    {0x391, 0x3A1, 32, false},
    {0x3A3, 0x3AB, 32, false},
    {0x3C2, 0x3C2, 1, false},  // final sigma
    {0x3CF, 0x3CF, 8, false},
    {0x3D0, 0x3D0, 0x3B2 - 0x3D0, false},
    {0x3D1, 0x3D1, 0x3B8 - 0x3D1, false},
    {0x3D5, 0x3D5, 0x3C6 - 0x3D5, false},
    {0x3D6, 0x3D6, 0x3C0 - 0x3D6, false},
    {0x3D8, 0x3EF, 1, true},
    {0x3F0, 0x3F0, 0x3BA - 0x3F0, false},
    {0x3F1, 0x3F1, 0x3C1 - 0x3F1, false},
    {0x3F4, 0x3F4, 0x3B8 - 0x3F4, false},
    {0x3F5, 0x3F5, 0x3B5 - 0x3F5, false},
    {0x3F7, 0x3F7, 1, false},
    {0x3F9, 0x3F9, 0x3F2 - 0x3F9, false},
    {0x3FA, 0x3FA, 1, false},
    {0x3FD, 0x3FF, -130, false},
    {0x400, 0x40F, 80, false},
    {0x410, 0x42F, 32, false},
    {0x460, 0x481, 1, true},
    {0x48A, 0x4BF, 1, true},
    {0x4C0, 0x4C0, 15, false},
    {0x4C1, 0x4CE, 1, true},
    {0x4D0, 0x52F, 1, true},
    {0x531, 0x556, 48, false},  // Armenian
    {0x1E00, 0x1E95, 1, true},
    {0x1E9E, 0x1E9E, 0xDF - 0x1E9E, false},  // capital sharp s
    {0x1EA0, 0x1EFF, 1, true},
    {0xFF21, 0xFF3A, 32, false},  // fullwidth Latin
};

// The code point at `at` and its length, if `bytes` holds a well-formed one there (no overlong
// form, no surrogate, nothing past U+10FFFF).
std::optional<std::pair<char32_t, std::size_t>> utf8_at(std::string_view bytes, std::size_t at) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
  const unsigned char lead = byte(at);
  if (lead < 0x80) return std::make_pair(static_cast<char32_t>(lead), std::size_t{1});
  std::size_t length = 0;
  char32_t c = 0;
  char32_t least = 0;
  if ((lead & 0xE0) == 0xC0) {
    length = 2, c = lead & 0x1F, least = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3, c = lead & 0x0F, least = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4, c = lead & 0x07, least = 0x10000;
  } else {
    return std::nullopt;
  }
  if (bytes.size() - at < length) return std::nullopt;
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(at + i) & 0xC0) != 0x80) return std::nullopt;
    c = (c << 6) | (byte(at + i) & 0x3F);
  }
  if (c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return std::nullopt;
  return std::make_pair(c, length);
}

void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
    return;
  }
  const int length = c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
  static constexpr unsigned char LEADS[] = {0, 0, 0xC0, 0xE0, 0xF0};
  out += static_cast<char>(LEADS[length] | (c >> (6 * (length - 1))));
  for (int i = length - 2; i >= 0; --i) out += static_cast<char>(0x80 | ((c >> (6 * i)) & 0x3F));
}

// C0 and C1 controls and DEL: what a terminal may act on instead of showing.
bool is_control(char32_t c) {
  return c < 0x20 || (c >= 0x7F && c < 0xA0);
}

bool is_blank(char c) {
  return c == '\0' || c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

bool is_utf8(std::string_view bytes) {
  for (std::size_t at = 0; at < bytes.size();) {
    if (static_cast<unsigned char>(bytes[at]) < 0x80) {
      ++at;
      continue;
    }
    const auto next = utf8_at(bytes, at);
    if (!next) return false;
    at += next->second;
  }
  return true;
}

// The code points of a text one at a time, read as decode_text reads them: a name a mebibyte
// long is decoded no further than what is shown or compared of it.
class CodePoints {
 public:
  explicit CodePoints(std::string_view bytes) : bytes_(bytes), utf8_(is_utf8(bytes)) {}
  bool done() const { return at_ >= bytes_.size(); }
  char32_t next() {
    if (utf8_) {
      const auto c = utf8_at(bytes_, at_);
      at_ += c->second;
      return c->first;
    }
    return static_cast<unsigned char>(bytes_[at_++]);
  }

 private:
  std::string_view bytes_;
  bool utf8_;
  std::size_t at_ = 0;
};

std::size_t count_code_points(std::string_view bytes) {
  std::size_t n = 0;
  for (CodePoints text(bytes); !text.done(); text.next()) ++n;
  return n;
}

}  // namespace

std::u32string decode_text(std::string_view bytes) {
  std::u32string text;
  for (CodePoints points(bytes); !points.done();) text += points.next();
  return text;
}

std::string_view trim_name(std::string_view bytes) {
  while (!bytes.empty() && is_blank(bytes.front())) bytes.remove_prefix(1);
  while (!bytes.empty() && is_blank(bytes.back())) bytes.remove_suffix(1);
  return bytes;
}

char32_t fold_case(char32_t c) {
  if (c < 0x80) return c >= 'A' && c <= 'Z' ? c + 32 : c;
  for (const Fold& f : FOLDS) {
    if (c < f.first || c > f.last) continue;
    if (f.alternate && (c - f.first) % 2 != 0) return c;
    return static_cast<char32_t>(static_cast<std::int32_t>(c) + f.delta);
  }
  return c;
}

bool same_name(std::string_view a, std::string_view b) {
  a = trim_name(a);
  b = trim_name(b);
  if (a.size() > b.size()) std::swap(a, b);
  // Either encoding spends one to four bytes on a code point (folding keeps their number): a
  // long name is told apart from a short one without reading it.
  const std::size_t n = count_code_points(a);
  if (n > b.size() || n * 4 < b.size()) return false;
  CodePoints x(a);
  CodePoints y(b);
  while (!x.done() && !y.done()) {
    if (fold_case(x.next()) != fold_case(y.next())) return false;
  }
  return x.done() && y.done();
}

std::string display_text(std::string_view bytes, std::size_t most) {
  std::string out;
  std::size_t shown = 0;
  for (CodePoints text(bytes); !text.done();) {
    const char32_t c = text.next();
    std::string piece;
    if (is_control(c)) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02x", static_cast<unsigned>(c));
      piece = escaped;
    } else {
      append_utf8(piece, c);
    }
    const std::size_t width = is_control(c) ? piece.size() : 1;
    // Room for the ellipsis unless this is the last character.
    const std::size_t room = text.done() ? most : most - 1;
    if (shown + width > room) return out + "\u2026";
    out += piece;
    shown += width;
  }
  return out;
}

std::string display_path(std::string_view bytes) {
  std::string out;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const auto byte = static_cast<unsigned char>(bytes[i]);
    const auto after = i + 1 < bytes.size() ? static_cast<unsigned char>(bytes[i + 1]) : 0;
    // U+0080 to U+009F, the C1 controls, are 0xC2 and a byte from 0x80 to 0x9F in UTF-8.
    const bool c1 = byte == 0xC2 && after >= 0x80 && after < 0xA0;
    if (!c1 && byte >= 0x20 && byte != 0x7F) {
      out += bytes[i];
      continue;
    }
    char escaped[8];
    std::snprintf(escaped, sizeof escaped, "\\x%02x", static_cast<unsigned>(c1 ? after : byte));
    out += escaped;
    i += c1 ? 1 : 0;
  }
  return out;
}

std::string display_name(std::string_view bytes) {
  return display_text(trim_name(bytes));
}

std::string json_text(std::string_view bytes) {
  std::string out = "\"";
  for (CodePoints text(bytes); !text.done();) {
    const char32_t c = text.next();
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (is_control(c)) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(c));
      out += escaped;
    } else {
      append_utf8(out, c);
    }
  }
  return out + "\"";
}

}  // namespace tessivar
