#pragma once

#include <QObject>
#include <QString>
#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "settings/settings.h"

class QCheckBox;
class QComboBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

namespace tessivar {

class ArrangeSwitch;
class IntSpinBox;

// The items of the Tempo and Engine choices, in the order shown.
enum TempoItem { TEMPO_EXACT, TEMPO_STEADY, TEMPO_TIMER };
enum EngineItem { ENGINE_HUGEDRIVER, ENGINE_GBSTUDIO };

// The heading over the octave fields: plain, a note-code shift; arranged, a shift from the
// written pitch.
inline constexpr char OCTAVE_HEADING[] = "Octave";
inline constexpr char ARRANGED_OCTAVE_HEADING[] = "\u00b1 Written";

// Every field of a conversion setting, in four sections the main window places: Song Info,
// Conversion (the Plain / Arranged switch and the arranged options), Timing and Channels. It
// gives the fields as a settings record and says when one changes the song.
class SettingsForm : public QObject {
  Q_OBJECT

 public:
  explicit SettingsForm(QObject* parent = nullptr);

  QWidget* song_info() const { return song_info_; }
  QWidget* conversion() const { return conversion_; }
  QWidget* timing() const { return timing_; }
  QWidget* channels() const { return channels_; }

  // The fields as conversion settings, without the threshold rule and without a part map (the
  // Parts dialog's). Throws Error for a number field that does not read as a whole number, or a
  // bar that is not one.
  ConversionSettings settings() const;
  // The plain conversion's thresholds as typed; throws Error when one is not a whole number.
  std::pair<std::int64_t, std::int64_t> thresholds() const;
  bool arranged() const;

  // The song name, as choosing a file sets it.
  void set_song_name(const QString& name);
  // With several files each song is named after its own file: the Name field says so.
  void set_several_files(bool several);
  // The MIDI file's tempo, shown in place of the estimate while arranged; none: the estimate.
  void show_file_tempo(std::optional<double> bpm);
  // The song's bar count beside Loop from bar and End at bar; 0 when there is no song.
  void show_bar_count(int bars);
  bool fit_on() const;
  // A message of the conversion that names --loop-start or --until, in the words of the fields.
  static QString in_field_words(const std::string& message);

  // Turns on Fit one bank (and Arrange, which it needs) and gives it the focus.
  void turn_on_fit();

 signals:
  // A field that changes the song changed.
  void changed();
  void arrange_toggled(bool on);
  void parts_clicked();

 private:
  QWidget* build_song_info(const ConversionSettings& defaults);
  QWidget* build_conversion();
  void build_arranged_options();
  void build_bar_fields();
  void build_voice_choices();
  QWidget* build_timing(const ConversionSettings& defaults);
  QWidget* build_channels(const ConversionSettings& defaults);
  void watch_fields();
  void on_arrange(bool on);
  void update_bpm();

  QWidget* song_info_ = nullptr;
  QWidget* conversion_ = nullptr;
  QWidget* timing_ = nullptr;
  QWidget* channels_ = nullptr;

  QLineEdit* v_name = nullptr;
  QLineEdit* v_artist = nullptr;
  QLineEdit* v_comment = nullptr;
  QString name_kept_;  // the Name while several files are chosen
  IntSpinBox* v_tpr = nullptr;
  IntSpinBox* v_p1thr = nullptr;
  IntSpinBox* v_p2thr = nullptr;
  IntSpinBox* v_p1oct = nullptr;
  QComboBox* v_p1duty = nullptr;
  IntSpinBox* v_p1vol = nullptr;
  IntSpinBox* v_p2oct = nullptr;
  QComboBox* v_p2duty = nullptr;
  IntSpinBox* v_p2vol = nullptr;
  IntSpinBox* v_woct = nullptr;
  QComboBox* v_wform = nullptr;
  QComboBox* v_wlevel = nullptr;
  QLabel* lbl_bpm = nullptr;
  std::optional<double> file_bpm_;
  ArrangeSwitch* v_arrange = nullptr;
  // The arranged conversion's own options, enabled while Arrange is on. A new option is a new
  // cell of arranged_grid_: two rows, filled column by column from the left.
  QWidget* arranged_options = nullptr;
  QGridLayout* arranged_grid_ = nullptr;
  QComboBox* v_tempo = nullptr;   // Exact, Steady, Timer
  QComboBox* v_engine = nullptr;  // hUGEDriver, GB Studio
  QComboBox* v_voices = nullptr;  // By lines, By notes
  QComboBox* v_sounds = nullptr;  // By program, Channel settings
  QCheckBox* v_arpeggio = nullptr;
  QCheckBox* v_normalise = nullptr;
  QCheckBox* v_fit = nullptr;
  QCheckBox* v_once = nullptr;
  QLineEdit* v_loop_bar = nullptr;   // empty: where the file marks its loop, or the start
  QLineEdit* v_until_bar = nullptr;  // empty: every bar
  QLabel* lbl_bars = nullptr;
  QPushButton* v_parts = nullptr;
  // The octave fields hold the plain conversion's note-code shifts, or with Arrange the shift
  // from the written pitch; each meaning keeps its values while the other is shown.
  QLabel* lbl_octave = nullptr;
  std::array<QString, 3> other_octaves_;
};

}  // namespace tessivar
