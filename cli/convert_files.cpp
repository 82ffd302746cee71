#include "cli/convert_files.h"

#include <exception>
#include <set>
#include <system_error>

#include "base/error.h"
#include "conversion/conversion.h"
#include "player/render.h"
#include "player/wav.h"
#include "report/report.h"
#include "settings/fields.h"
#include "songfile/export_size.h"
#include "songfile/song.h"

namespace tessivar::cli {

namespace fs = std::filesystem;

namespace {

bool ends_in_separator(const std::string& path) {
  if (path.empty()) return false;
  const char last = path.back();
#ifdef _WIN32
  if (last == '\\') return true;
#endif
  return last == '/';
}

// Where the song for an input goes: -o names the file itself only for a single input that is
// not a folder; otherwise it is the folder (default "output" here) that gets <base name>.uge.
fs::path output_for(const Job& job, const std::string& base) {
  const std::string file = base + ".uge";
  if (!job.output) return fs::path("output") / fs::u8path(file);
  const fs::path target = fs::u8path(*job.output);
  std::error_code ec;
  const bool is_folder =
      job.inputs.size() > 1 || ends_in_separator(*job.output) || fs::is_directory(target, ec);
  return is_folder ? target / fs::u8path(file) : target;
}

// A path as this system writes it: "output\song.uge" on Windows.
std::string shown(fs::path path) {
  return path.make_preferred().u8string();
}

// The file a song written to `path` lands in, one spelling for each: links are followed as the
// writer follows them, and "out/a.uge" and "./out/../out/a.uge" compare equal.
fs::path identity(const fs::path& path) {
  std::error_code ec;
  const fs::path file = songfile::resolve_links(path, ec);
  // Absolute first: a relative path none of which exists yet would come back unchanged.
  const fs::path absolute = fs::absolute(file, ec);
  fs::path canonical = fs::weakly_canonical(absolute, ec);
  return ec ? absolute.lexically_normal() : canonical;
}

}  // namespace

int convert_files(const Job& job, std::ostream& out, std::ostream& err) {
  int status = 0;
  std::set<fs::path> written;
  for (const std::string& input : job.inputs) {
    const std::string base = base_name(input);
    try {
      // Inside the try: on Windows a name that is not valid UTF-8 fails its conversion here.
      const fs::path target = output_for(job, base);
      const fs::path id = identity(target);
      if (written.count(id) != 0) {
        throw Error("would overwrite " + shown(target) + ", written for an earlier input");
      }
      if (id == identity(fs::u8path(input))) throw Error("the output would overwrite the input");
      ConversionSettings settings = job.settings;
      settings.song_name = job.name ? *job.name : base;
      if (settings.song_name.empty()) settings.song_name = "untitled";

      const fs::path folder = target.parent_path();
      if (!folder.empty()) {
        std::error_code ec;
        fs::create_directories(folder, ec);
        if (ec) throw Error("cannot create folder " + shown(folder) + ": " + ec.message());
      }
      // The song in memory: its size for a game's bank, the report and the sound need it.
      const Conversion conversion = convert_midi(fs::u8path(input), settings);
      songfile::write_module(target, conversion.module);
      written.insert(id);
      const songfile::ExportSize size = songfile::export_size(conversion.module);
      if (!job.quiet) {
        out << input << " \u2192 " << shown(target) << "\n";
        for (const std::string& warning : tracker_warnings(settings)) {
          err << input << ": warning: " << warning << "\n";
        }
        for (const std::string& warning : songfile::export_warnings(size)) {
          err << input << ": warning: " << warning << "\n";
        }
      }
      if (job.report) out << report_text(conversion.report) << songfile::size_text(size) << "\n";
      if (job.wav) {
        const player::RenderOptions sound;
        player::write_wav(fs::u8path(*job.wav), player::render(conversion.module, sound),
                          sound.sample_rate);
        if (!job.quiet) out << input << " \u2192 " << *job.wav << "\n";
      }
    } catch (const std::exception& e) {
      err << input << ": " << e.what() << "\n";
      status = 1;
    }
  }
  return status;
}

}  // namespace tessivar::cli
