// The program's start-up with and without a MIDI file on its command line, as the desktop's
// "Open with" runs it. Its own executable: run_program makes the QApplication.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QTimer>
#include <string>
#include <vector>

#include "support/temp_dir.h"
#include "ui/app.h"
#include "ui/start.h"

namespace {

struct Fields {
  QString midi_path;
  QString name;
};

// Runs the program with `args` after the program name; reads the two fields once the window
// is built and ends the event loop at once.
Fields start_with(std::vector<std::string> args) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  args.insert(args.begin(), "tessivar");
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  Fields fields;
  const int status =
      tessivar::run_program(static_cast<int>(args.size()), argv.data(), [&](tessivar::App& window) {
        fields.midi_path = window.findChild<QLineEdit*>("midi_path")->text();
        fields.name = window.findChild<QLineEdit*>("v_name")->text();
        QTimer::singleShot(0, qApp, &QCoreApplication::quit);
      });
  EXPECT_EQ(status, 0);
  return fields;
}

TEST(Start, AFileOnTheCommandLineFillsThePathAndTheNameAsBrowsingWould) {
  const tessivar::testing_util::TempDir folder("tessivar-start");
  const QDir temp(QString::fromStdU16String(folder.path().u16string()));
  const QString before = QDir::currentPath();
  ASSERT_TRUE(QDir::setCurrent(temp.path()));
  // The window remembers the folder of the file it opens: in this test's folder, not the user's.
  qputenv("XDG_CONFIG_HOME", temp.filePath(QStringLiteral("config")).toLocal8Bit());

  const Fields none = start_with({});
  EXPECT_EQ(none.midi_path, QString());
  EXPECT_EQ(none.name, QStringLiteral("My Song"));

  // Relative to the folder the program was started in; the file need not exist yet.
  const Fields relative = start_with({"Café Song.mid"});
  EXPECT_EQ(relative.midi_path,
            QDir::toNativeSeparators(QDir(temp.path()).filePath(QStringLiteral("Café Song.mid"))));
  EXPECT_EQ(relative.name, QStringLiteral("Café Song"));

  const Fields absolute = start_with({"/music/My Tune.midi"});
  EXPECT_EQ(absolute.midi_path, QDir::toNativeSeparators(QStringLiteral("/music/My Tune.midi")));
  EXPECT_EQ(absolute.name, QStringLiteral("My Tune"));

  QDir::setCurrent(before);
}

}  // namespace
