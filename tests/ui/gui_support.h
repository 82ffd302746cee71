#pragma once

// Helpers for driving the real window: widgets found by object name, one window per test with
// its output and icon paths in a temporary folder, and a closer for modal message boxes.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/midi_builder.h"
#include "support/temp_dir.h"
#include "ui/app.h"
#include "ui/widgets.h"

// Readable Qt strings in assertion messages.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& s, std::ostream* os) {
  *os << '"' << s.toStdString() << '"';
}
QT_END_NAMESPACE

namespace tessivar::testing {

// A temporary folder as Qt names it.
inline QDir qdir(const testing_util::TempDir& temp) {
  return QDir(QString::fromStdU16String(temp.path().u16string()));
}

// A file's bytes; none when it cannot be read.
inline QByteArray contents(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Writes `bytes` as the whole of the file at `path`; false when that fails.
inline bool write_file(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// A song the plain conversion makes too big for a game: a row is a sixteenth, and 131 patterns
// of different notes pass one 16 KiB bank and the 127 orders the driver plays.
inline midi::File past_one_bank() {
  midi::File f(96);
  auto& track = f.track();
  for (int beat = 0; beat < 131 * 16; ++beat) {
    const int pitch = 30 + (beat / 16 * 13 + beat * 5) % 70;  // no two patterns alike
    track.note_on(0, pitch, 100).note_off(96, pitch);
  }
  return f;
}

// The child of `root` named `name`; a missing one fails the test with its name.
template <typename T>
T* find(const QObject* root, const QString& name) {
  T* child = root->findChild<T*>(name);
  if (child == nullptr) throw std::runtime_error("no widget named " + name.toStdString());
  return child;
}

// Closes every modal message box that opens while it lives, the way Qt's own QMessageBox
// tests do: a timer polls for the active modal widget, records it and presses its button.
// Armed before the click that opens a box, so the box's event loop finds it running.
class ModalCloser {
 public:
  struct Box {
    QString title;
    QString text;
    QMessageBox::Icon icon;
    QList<QAbstractButton*>::size_type buttons;
    QString note;  // what on_open returned while the box was open
  };

  ModalCloser() {
    timer_.setInterval(5);
    QObject::connect(&timer_, &QTimer::timeout, [this] { poll(); });
    timer_.start();
  }

  // Called while each box is open; its result is kept in Box::note. It may answer the box
  // itself; otherwise the box is closed with OK, or rejected.
  std::function<QString()> on_open;
  std::vector<Box> boxes;

 private:
  void poll() {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (box == nullptr || !box->isVisible()) return;
    boxes.push_back({box->windowTitle(), box->text(), box->icon(), box->buttons().size(),
                     on_open ? on_open() : QString()});
    if (!box->isVisible()) return;  // on_open answered it
    QAbstractButton* ok = box->button(QMessageBox::Ok);
    if (ok != nullptr) {
      ok->click();
    } else {
      box->reject();
    }
  }

  QTimer timer_;
};

// One shown window with its output folder and icon in a fresh temporary folder; the file
// chooser and the URL opener are replaced so that no native dialog or browser can open.
class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override { open_window({out_dir(), path(QStringLiteral("missing.ico"))}); }

  // The music folder and the settings are always the temporary ones: no test may write into
  // the user's.
  void open_window(AppPaths paths) {
    paths.music_dir = music_dir();
    paths.settings_file = settings_file();
    window_ = std::make_unique<App>(std::move(paths));
    window_->set_file_chooser([](QWidget*, const QString&, const QString&, const QString&) {
      ADD_FAILURE() << "unexpected file dialog";
      return QStringList();
    });
    window_->set_save_chooser([](QWidget*, const QString&, const QString&, const QString&) {
      ADD_FAILURE() << "unexpected save dialog";
      return QString();
    });
    window_->set_url_opener([this](const QUrl& url) { opened_.push_back(url); });
    window_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
  }

  template <typename T>
  T* find(const QString& name) const {
    return testing::find<T>(window_.get(), name);
  }

  QString text_of(const QString& name) const {
    if (auto* spin = window_->findChild<IntSpinBox*>(name)) return spin->text();
    return find<QLineEdit>(name)->text();
  }

  void set_text(const QString& name, const QString& text) {
    if (auto* spin = window_->findChild<IntSpinBox*>(name)) {
      spin->setText(text);
    } else {
      find<QLineEdit>(name)->setText(text);
    }
  }

  QString path(const QString& name) const { return temp_dir_.filePath(name); }
  QString out_dir() const { return temp_dir_.filePath(QStringLiteral("output")); }
  QString music_dir() const { return temp_dir_.filePath(QStringLiteral("Music/Tessivar")); }
  QString settings_file() const { return temp_dir_.filePath(QStringLiteral("settings.ini")); }

  const testing_util::TempDir temp_{"tessivar-ui"};
  const QDir temp_dir_ = qdir(temp_);
  ModalCloser boxes_;  // always armed: an unexpected box fails a check instead of hanging
  std::unique_ptr<App> window_;
  std::vector<QUrl> opened_;
};

}  // namespace tessivar::testing
