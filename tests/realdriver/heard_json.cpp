/*
 * Turns the driver tool's notes.json and register trace into a DriverPlay. A small
 * recursive-descent Parser builds a Value tree, read_notes_json copies each channel's notes out of
 * it by name, and settle_noise_pitch then overwrites the noise notes' periods from the trace.
 * settle_noise_pitch needs the notes read first, because it looks up each note's call number.
 */
#include "realdriver/heard_json.h"

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>

#include "base/error.h"

namespace realdriver {

namespace {

using tessivar::Error;

// A JSON value, as much of one as notes.json needs: numbers, strings, lists and objects.
struct Value {
  enum class Kind { null, boolean, number, string, list, object } kind = Kind::null;
  double number = 0;
  std::string text;
  std::vector<Value> items;
  std::map<std::string, Value> fields;

  // A missing key yields one shared null Value, so chained lookups never throw. Absent numbers
  // read as 0, absent strings as empty and absent lists as no items.
  const Value& operator[](const std::string& key) const {
    static const Value none;
    const auto found = fields.find(key);
    return found == fields.end() ? none : found->second;
  }
};

class Parser {
 public:
  explicit Parser(const std::string& text) : s_(text) {}

  // Chooses the kind by the first non-space character; anything that is not an object, list,
  // string or literal goes to strtod. Every error throws Error naming the byte offset.
  Value value() {
    space();
    if (at_ >= s_.size()) fail("a value");
    const char c = s_[at_];
    Value v;
    if (c == '{') {
      v.kind = Value::Kind::object;
      ++at_;
      // The empty object is taken before the loop, which otherwise insists on a key.
      if (peek() == '}') return ++at_, v;
      do {
        space();
        std::string key = string();
        expect(':');
        // A repeated key keeps its last value.
        v.fields[key] = value();
      } while (next_in(",", "}") == ',');
    } else if (c == '[') {
      v.kind = Value::Kind::list;
      ++at_;
      if (peek() == ']') return ++at_, v;
      do {
        v.items.push_back(value());
      } while (next_in(",", "]") == ',');
    } else if (c == '"') {
      v.kind = Value::Kind::string;
      v.text = string();
    } else if (s_.compare(at_, 4, "null") == 0) {
      at_ += 4;
    } else if (s_.compare(at_, 4, "true") == 0 || s_.compare(at_, 5, "false") == 0) {
      v.kind = Value::Kind::boolean;
      // Booleans are kept in number as 1 or 0.
      v.number = s_[at_] == 't' ? 1 : 0;
      at_ += s_[at_] == 't' ? 4 : 5;
    } else {
      const char* begin = s_.c_str() + at_;
      char* end = nullptr;
      v.kind = Value::Kind::number;
      v.number = std::strtod(begin, &end);
      // An unchanged end pointer means strtod read no number at all.
      if (end == begin) fail("a value");
      at_ += static_cast<std::size_t>(end - begin);
    }
    return v;
  }

 private:
  void space() {
    while (at_ < s_.size() && std::isspace(static_cast<unsigned char>(s_[at_]))) ++at_;
  }
  char peek() {
    space();
    return at_ < s_.size() ? s_[at_] : '\0';
  }
  void expect(char c) {
    if (peek() != c) fail(std::string("'") + c + "'");
    ++at_;
  }
  // Returns the character it consumed, so the callers' loops go on only after a ','.
  char next_in(const char* a, const char* b) {
    const char c = peek();
    if (c != a[0] && c != b[0]) fail(std::string("'") + a + "' or '" + b + "'");
    ++at_;
    return c;
  }
  std::string string() {
    expect('"');
    std::string out;
    while (at_ < s_.size() && s_[at_] != '"') {
      // The backslash is dropped and the next character kept as it is, so \" gives " and \n gives
      // n.
      if (s_[at_] == '\\') ++at_;  // the escapes notes.json holds stand for themselves
      if (at_ < s_.size()) out += s_[at_++];
    }
    expect('"');
    return out;
  }
  [[noreturn]] void fail(const std::string& what) const {
    throw Error("notes.json: " + what + " expected at byte " + std::to_string(at_));
  }

  // Only a reference is held, so the text must outlive the Parser; read_notes_json passes its
  // local string.
  const std::string& s_;
  std::size_t at_ = 0;
};

}  // namespace

DriverPlay read_notes_json(const std::filesystem::path& path) {
  std::ifstream file(path);
  if (!file) throw Error("cannot read " + path.string());
  const std::string text(std::istreambuf_iterator<char>(file), {});
  const Value root = Parser(text).value();
  const Value& channels = root["channels"];
  if (channels.kind != Value::Kind::object) throw Error(path.string() + ": no channels");
  DriverPlay play;
  play.duration = root["duration_s"].number;
  const char* names[4] = {"pulse1", "pulse2", "wave", "noise"};
  for (std::size_t c = 0; c < 4; ++c) {
    for (const Value& n : channels[names[c]].items) {
      DriverNote note;
      note.start = n["start_s"].number;
      note.end = n["end_s"].number;
      note.period = static_cast<int>(n["period"].number);
      note.ended_by = n["end"].text;
      note.call = static_cast<int>(n["start_tick"].number);
      // -1 marks a note whose midi field is absent or not a number.
      note.midi = n["midi"].kind == Value::Kind::number ? static_cast<int>(n["midi"].number) : -1;
      // At most three pos entries are read; a shorter list leaves the rest as DriverNote sets
      // them.
      for (std::size_t k = 0; k < 3 && k < n["pos"].items.size(); ++k) {
        note.pos[k] = static_cast<int>(n["pos"].items[k].number);
      }
      play.channels[c].push_back(note);
    }
  }
  return play;
}

void settle_noise_pitch(DriverPlay& play, const std::filesystem::path& trace) {
  std::ifstream file(trace);
  if (!file) throw Error("cannot read " + trace.string());
  // Each driver call starts with the song position written to FF27..FF29; the last counter
  // written to NR43 (FF22) in each call.
  std::vector<int> last;
  // last holds one entry per driver call. For example, if NR43 gets 0x35 in call 1 only, last is
  // {-1, 0x35, -1}, a noise note with call 1 takes period 0x35, and the other notes keep theirs.
  std::string line;
  bool started = false;
  while (std::getline(file, line)) {
    // Lines before the first "subsong" line are ignored; after it every line counts.
    if (line.rfind("subsong", 0) == 0) started = true;
    const std::size_t eq = line.find('=');
    // The address is the four characters before '=' and the value is read as hex after it. An ff22
    // write before any ff29 write is dropped.
    if (!started || eq == std::string::npos || eq < 4) continue;
    const std::string address = line.substr(eq - 4, 4);
    const int value = static_cast<int>(std::strtol(line.c_str() + eq + 1, nullptr, 16));
    if (address == "ff29") {
      last.push_back(-1);
    } else if (address == "ff22" && !last.empty()) {
      last.back() = value;
    }
  }
  for (DriverNote& n : play.channels[3]) {
    const auto k = static_cast<std::size_t>(n.call);
    if (k < last.size() && last[k] >= 0) n.period = last[k];
  }
}

}  // namespace realdriver
