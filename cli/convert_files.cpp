#include "cli/convert_files.h"

#include <exception>
#include <system_error>

#include "base/error.h"
#include "base/text.h"
#include "cli/part_table.h"
#include "conversion/conversion.h"
#include "player/render.h"
#include "player/wav.h"
#include "report/report.h"
#include "settings/fields.h"
#include "songfile/song.h"
#include "songfile/targets.h"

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

// The inputs as paths, for the checks that no output replaces one. A name that cannot be a path
// here fails in its own conversion.
songfile::SongTargets run_targets(const Job& job) {
  std::vector<fs::path> inputs;
  for (const std::string& input : job.inputs) {
    try {
      inputs.push_back(fs::u8path(input));
    } catch (const std::exception&) {
    }
  }
  return songfile::SongTargets(inputs);
}

// A song longer than the sound the program renders is refused before any of it is rendered.
void check_render_length(const songfile::Module& module) {
  const double seconds = player::song_seconds(module);
  if (seconds <= player::MAX_RENDER_SECONDS) return;
  const auto minutes = static_cast<long long>(seconds / 60.0);
  throw Error("the song plays for " + std::to_string(minutes / 60) + " h " +
              std::to_string(minutes % 60) +
              " min: --wav renders at most one hour, so no WAV file was written");
}

int list_parts(const Job& job, std::ostream& out, std::ostream& err) {
  int status = 0;
  for (const std::string& input : job.inputs) {
    try {
      const std::vector<FilePart> parts = file_parts(fs::u8path(input), job.settings);
      if (job.json) {
        print_part_json(input, parts, out);
      } else {
        if (job.inputs.size() > 1) out << display_path(input) << ":\n";
        print_part_table(parts, out);
      }
    } catch (const std::exception& e) {
      err << display_path(input) << ": " << display_path(e.what()) << "\n";
      status = 1;
    }
  }
  return status;
}

}  // namespace

int convert_files(const Job& job, std::ostream& out, std::ostream& err) {
  if (job.parts) return list_parts(job, out, err);
  int status = 0;
  songfile::SongTargets targets = run_targets(job);
  for (const std::string& input : job.inputs) {
    const std::string base = base_name(input);
    try {
      // Inside the try: on Windows a name that is not valid UTF-8 fails its conversion here.
      BatchFile file{fs::u8path(input), output_for(job, base), job.name, std::nullopt};
      if (job.wav) file.sound = fs::u8path(*job.wav);
      // The song in memory too: its size for a game's bank, the report and the sound need it.
      const Conversion conversion = convert_batch_file(
          file, job.settings, targets, job.report ? ReportWanted::full : ReportWanted::size_only);
      if (!job.quiet) {
        out << display_path(input) << " \u2192 " << display_path(songfile::shown_path(file.song))
            << "\n";
        for (const std::string& warning : conversion_warnings(job.settings, conversion.report)) {
          err << display_path(input) << ": warning: " << display_path(warning) << "\n";
        }
      }
      if (job.report) out << report_text(conversion.report);
      if (job.wav) {
        check_render_length(conversion.module);
        const player::RenderOptions sound;
        player::write_wav(fs::u8path(*job.wav), player::render(conversion.module, sound),
                          sound.sample_rate);
        if (!job.quiet) out << display_path(input) << " \u2192 " << display_path(*job.wav) << "\n";
      }
    } catch (const std::exception& e) {
      err << display_path(input) << ": " << display_path(e.what()) << "\n";
      status = 1;
    }
  }
  return status;
}

}  // namespace tessivar::cli
