// The slideshow player. The main program copies it into the archive root and starts it
// there with "TEST" after saving a slideshow; it then plays the slideshow saved last with
// the root's Settings.ini, Effects.ini and Language.ini. A folder given instead of "TEST"
// is played directly. On a CD or as a screensaver Settings.ini names several slideshows,
// played one after the other.
//
// Hooks for tests: KALVORA_PLAYER_EXIT_AFTER_MS ends the program after that many
// milliseconds; KALVORA_PLAYER_REPORT names a file that gets what was played;
// KALVORA_PLAYER_LOG names a file that gets a line "folder/picture" for each picture as it
// comes on screen; KALVORA_PLAYER_GRAB names a folder that gets the window as shown when a
// slideshow's title card comes on screen, as "folder.png".
#include "Engine.h"
#include "Music.h"
#include "PlayerWindow.h"
#include "Sequence.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScreen>
#include <QTimer>

#include <cstdio>

using namespace kalvora::player;

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  const QString root = QCoreApplication::applicationDirPath() + '/';

  QString showFolder;
  for (const QString& arg : app.arguments().mid(1)) {
    if (arg.compare("TEST", Qt::CaseInsensitive) != 0 && QFileInfo(arg).isDir())
      showFolder = QDir(arg).absolutePath();
  }

  PlayerSetup setup;
  QString error;
  const bool loaded = LoadSetup(root, showFolder, setup, &error);
  if (!setup.show.refused.isEmpty()) {
    // A list that is no regular file or far too large is nothing a show could be made of.
    std::fprintf(stderr, "Not read: %s\n", qPrintable(setup.show.refused));
    return 2;
  }
  for (const QString& s : setup.show.skipped)
    std::fprintf(stderr, "Pictures.ini line %s\n", qPrintable(s));
  const int showCount = int(setup.folders.size());
  const QString firstFolder = setup.show.folder;
  const QString firstTitle = setup.show.title;
  const qsizetype firstPictures = setup.show.slides.size();
  const qsizetype firstSkipped = setup.show.skipped.size();
  const qsizetype firstMusic = setup.show.audio.size();
  const PlayerSettings settings = setup.settings;
  const PlayerTexts texts = setup.texts;

  SteadyClock clock;
  std::unique_ptr<Sequence> sequence;
  if (loaded) sequence = std::make_unique<Sequence>(std::move(setup), clock);
  Engine* const firstEngine = sequence ? sequence->engine() : nullptr;
  const bool playable = firstEngine != nullptr;
  if (!playable)
    std::fprintf(stderr, "Nothing to play: %s\n", qPrintable(error.isEmpty() ? firstFolder : error));

  PlayerWindow window(firstEngine, texts.noShow, settings.framesPerSecond);
  auto titleFor = [&](const Engine* e) {
    const QString title = e ? e->setup().show.title : QString();
    return title.isEmpty() ? texts.windowTitle : texts.windowTitle + " - " + title;
  };
  window.setWindowTitle(titleFor(firstEngine));
  window.setEndOnAnyInput(playable && settings.screensaver);
  QScreen* screen = app.primaryScreen();
  if (playable && settings.fullscreen) {
    window.setCursor(Qt::BlankCursor);
    // Without a window manager the full-screen state alone leaves the window at its first size.
    if (screen) window.setGeometry(screen->geometry());
    window.showFullScreen();
  } else {
    const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    QRect r(QPoint(0, 0), area.size() * 3 / 4);
    r.moveCenter(area.center());
    window.setGeometry(r);
    window.show();
  }
  window.raise();
  window.activateWindow();

  // Each slideshow brings its own music.
  auto music = std::make_unique<Music>(firstEngine ? firstEngine->setup().show.audio : QStringList());
  music->start();
  window.setFollowUp([&]() -> Engine* {
    music->stop();
    Engine* e = sequence ? sequence->next() : nullptr;
    if (e) {
      window.setWindowTitle(titleFor(e));
      music = std::make_unique<Music>(e->setup().show.audio);
      music->start();
    }
    return e;
  });

  QFile log(qEnvironmentVariable("KALVORA_PLAYER_LOG"));
  if (!log.fileName().isEmpty() && log.open(QIODevice::WriteOnly | QIODevice::Append)) {
    QObject::connect(&window, &PlayerWindow::pictureShown, [&log](const QString& folder, const QString& name) {
      log.write((QDir(folder).dirName() + '/' + name + '\n').toUtf8());
      log.flush();
    });
  }

  const QString grabs = qEnvironmentVariable("KALVORA_PLAYER_GRAB");
  if (!grabs.isEmpty()) {
    QObject::connect(&window, &PlayerWindow::titleShown, [&window, grabs](const QString& folder) {
      window.grab().save(QDir(grabs).filePath(QDir(folder).dirName() + ".png"));
    });
  }

  bool ok = false;
  const int exitAfter = qEnvironmentVariableIntValue("KALVORA_PLAYER_EXIT_AFTER_MS", &ok);
  if (ok && exitAfter >= 0) QTimer::singleShot(exitAfter, &window, &QWidget::close);

  const int rc = app.exec();
  music->stop();

  const QString report = qEnvironmentVariable("KALVORA_PLAYER_REPORT");
  if (!report.isEmpty()) {
    QFile f(report);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
      QString text;
      text += "Folder=" + firstFolder + "\n";
      text += "Title=" + firstTitle + "\n";
      text += QString("Shows=%1\n").arg(showCount);
      text += QString("Pictures=%1\n").arg(firstPictures);
      text += QString("Skipped=%1\n").arg(firstSkipped);
      text += QString("Music=%1\n").arg(firstMusic);
      text += QString("Fullscreen=%1\n").arg(window.isFullScreen() ? "TRUE" : "FALSE");
      text += QString("Size=%1x%2\n").arg(window.width()).arg(window.height());
      text += QString("Endless=%1\n").arg(settings.endless ? "TRUE" : "FALSE");
      text += QString("Frames=%1\n").arg(window.framesShown());
      text += QString("PlayedToTheEnd=%1\n").arg(window.playedToTheEnd() ? "TRUE" : "FALSE");
      f.write(text.toUtf8());
    }
  }
  return playable ? rc : 2;
}
