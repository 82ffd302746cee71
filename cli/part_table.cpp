/*
 * Prints the parts found in a MIDI file either as a column-aligned text table or as one line of
 * JSON. The table is built as strings first, header included, so that each column can be padded to
 * its widest cell, measured in characters rather than bytes. Both forms show track and channel
 * counted from 1, and both give the channels that the automatic arrangement chose for each part.
 */
#include "cli/part_table.h"

#include <algorithm>

#include "base/text.h"

namespace tessivar::cli {

namespace {

// A cell's width in characters: its UTF-8 bytes less the continuation bytes.
std::size_t width(const std::string& cell) {
  return static_cast<std::size_t>(std::count_if(cell.begin(), cell.end(), [](char c) {
    // UTF-8 continuation bytes have the form 10xxxxxx; e.g. "é" is two bytes but counts as one
    // character.
    return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  }));
}

// Columns padded to their widest cell; text left, numbers right.
void print_row(std::ostream& out, const std::vector<std::string>& cells,
               const std::vector<std::size_t>& widths, const std::vector<bool>& right) {
  std::string line;
  for (std::size_t i = 0; i < cells.size(); ++i) {
    if (i > 0) line += "  ";
    // min keeps the subtraction from wrapping around, though widths comes from every row and is
    // never smaller.
    const std::string pad(widths[i] - std::min(widths[i], width(cells[i])), ' ');
    // The last column, when left-aligned, gets no padding, so lines carry no trailing spaces.
    line += right[i] ? pad + cells[i] : cells[i] + (i + 1 < cells.size() ? pad : "");
  }
  out << line << "\n";
}

}  // namespace

void print_part_table(const std::vector<FilePart>& parts, std::ostream& out) {
  std::vector<std::vector<std::string>> rows = {
      {"part", "track", "name", "channel", "program", "notes", "range", "at once", "role", "auto"}};
  // One flag per header column: counts and numbers are right-aligned, names left.
  const std::vector<bool> right = {true, true, false, true, false, true, false, true, false, false};
  for (const FilePart& p : parts) {
    rows.push_back({std::to_string(p.number), std::to_string(p.track + 1), display_name(p.name),
                    std::to_string(p.channel + 1), p.program_name, std::to_string(p.notes),
                    note_name(p.low) + "-" + note_name(p.high), std::to_string(p.most_at_once),
                    p.role, channels_played(p.automatic_kept)});
  }
  // Sized from the header; every data row is built with the same ten cells.
  std::vector<std::size_t> widths(rows.front().size(), 0);
  for (const auto& row : rows) {
    for (std::size_t i = 0; i < row.size(); ++i) widths[i] = std::max(widths[i], width(row[i]));
  }
  for (const auto& row : rows) print_row(out, row, widths, right);
}

void print_part_json(const std::string& file, const std::vector<FilePart>& parts,
                     std::ostream& out) {
  out << "{\"file\": " << json_text(file) << ", \"parts\": [";
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const FilePart& p = parts[i];
    out << (i > 0 ? ", " : "") << "{\"number\": " << p.number << ", \"track\": " << p.track + 1
        << ", \"name\": " << json_text(p.name) << ", \"channel\": " << p.channel + 1
        << ", \"program\": " << p.program << ", \"program_name\": " << json_text(p.program_name)
        << ", \"notes\": " << p.notes << ", \"low\": " << p.low << ", \"high\": " << p.high
        << ", \"most_at_once\": " << p.most_at_once << ", \"role\": " << json_text(p.role)
        << ", \"auto_channel\": " << json_text(std::string(part_channel_name(p.automatic)))
        << ", \"auto_notes\": {";
    // Index c is keyed by PartChannel c + 1, the order the channel counts are stored in.
    for (std::size_t c = 0; c < p.automatic_kept.size(); ++c) {
      out << (c > 0 ? ", " : "")
          << json_text(std::string(part_channel_name(static_cast<PartChannel>(c + 1)))) << ": "
          << p.automatic_kept[c];
    }
    // Closes auto_notes and then the part's object.
    out << "}}";
  }
  out << "]}\n";
}

}  // namespace tessivar::cli
