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

#include <MessageNames.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScreen>
#include <QTimer>

#include <cerrno>
#include <cstdio>

using namespace kalvora::player;

namespace {

// The folder named on the command line, when one is ("TEST" and anything else are no folder).
QString ShowFolderFromArguments(const QStringList& arguments) {
  QString showFolder;
  for (const QString& arg : arguments.mid(1)) {
    if (arg.compare("TEST", Qt::CaseInsensitive) != 0 && QFileInfo(arg).isDir())
      showFolder = QDir(arg).absolutePath();
  }
  return showFolder;
}

// What the report tells of the first slideshow, taken before the setup moves into the sequence.
struct FirstShow {
  QString folder, title;
  qsizetype pictures = 0, skipped = 0, music = 0;
  int showCount = 0;
};

FirstShow FirstShowOf(const PlayerSetup& setup) {
  return {setup.show.folder, setup.show.title, setup.show.slides.size(), setup.show.skipped.size(),
          setup.show.audio.size(), int(setup.folders.size())};
}

// Full screen (without a pointer) when the settings ask for it, else three quarters of the
// screen in its middle.
void PlaceWindow(PlayerWindow& window, QScreen* screen, bool fullscreen) {
  if (fullscreen) {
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
}

// KALVORA_PLAYER_LOG: a line "folder/picture" for each picture as it comes on screen.
void LogShownPictures(PlayerWindow& window, QFile& log) {
  log.setFileName(qEnvironmentVariable("KALVORA_PLAYER_LOG"));
  if (log.fileName().isEmpty() || !log.open(QIODevice::WriteOnly | QIODevice::Append)) return;
  QObject::connect(&window, &PlayerWindow::pictureShown, [&log](const QString& folder, const QString& name) {
    log.write((QDir(folder).dirName() + '/' + name + '\n').toUtf8());
    log.flush();
  });
}

// KALVORA_PLAYER_GRAB: each title card is saved into that folder as <slideshow folder>.png.
void GrabTitleCards(PlayerWindow& window) {
  const QString grabs = qEnvironmentVariable("KALVORA_PLAYER_GRAB");
  if (grabs.isEmpty()) return;
  QObject::connect(&window, &PlayerWindow::titleShown, [&window, grabs](const QString& folder) {
    window.grab().save(QDir(grabs).filePath(QDir(folder).dirName() + ".png"));
  });
}

// KALVORA_PLAYER_EXIT_AFTER_MS: the window closes after that many milliseconds.
void CloseAfterTestTime(PlayerWindow& window) {
  bool ok = false;
  const int exitAfter = qEnvironmentVariableIntValue("KALVORA_PLAYER_EXIT_AFTER_MS", &ok);
  if (ok && exitAfter >= 0) QTimer::singleShot(exitAfter, &window, &QWidget::close);
}

// KALVORA_PLAYER_REPORT: what was played, for the tests.
void WriteReport(const FirstShow& first, const PlayerWindow& window, const PlayerSettings& settings, bool playable) {
  const QString report = qEnvironmentVariable("KALVORA_PLAYER_REPORT");
  if (report.isEmpty()) return;
  QFile f(report);
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return;
  QString text;
  text += "Folder=" + first.folder + "\n";
  text += "Title=" + first.title + "\n";
  text += QString("Shows=%1\n").arg(first.showCount);
  text += QString("Pictures=%1\n").arg(first.pictures);
  text += QString("Skipped=%1\n").arg(first.skipped);
  text += QString("Music=%1\n").arg(first.music);
  text += QString("Fullscreen=%1\n").arg(window.isFullScreen() ? "TRUE" : "FALSE");
  text += QString("Size=%1x%2\n").arg(window.width()).arg(window.height());
  text += QString("Endless=%1\n").arg(settings.endless ? "TRUE" : "FALSE");
  text += QString("Frames=%1\n").arg(window.framesShown());
  text += QString("PlayedToTheEnd=%1\n").arg(window.playedToTheEnd() ? "TRUE" : "FALSE");
  // What the window said, one line of the report each.
  if (!playable) text += "Message=" + QString(window.message()).replace('\n', " / ") + "\n";
  const QStringList notices = window.notices();
  for (qsizetype i = 0; i < notices.size(); ++i) text += QString("Notice%1=%2\n").arg(i + 1).arg(notices[i]);
  f.write(text.toUtf8());
}

}  // namespace

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  const QString root = QCoreApplication::applicationDirPath() + '/';

  PlayerSetup setup;
  QString error;
  const bool loaded = LoadSetup(root, ShowFolderFromArguments(app.arguments()), setup, &error);
  for (const QString& s : setup.show.skipped)
    std::fprintf(stderr, "Pictures.ini line %s\n", qPrintable(s));
  const FirstShow first = FirstShowOf(setup);
  const PlayerSettings settings = setup.settings;
  const PlayerTexts texts = setup.texts;
  const PlayerNotes notes = setup.notes;

  SteadyClock clock;
  std::unique_ptr<Sequence> sequence;
  if (loaded) sequence = std::make_unique<Sequence>(std::move(setup), clock);
  Engine* const firstEngine = sequence ? sequence->engine() : nullptr;
  const bool playable = firstEngine != nullptr;
  if (!playable)
    std::fprintf(stderr, "Nothing to play: %s\n",
                 qPrintable(error.isEmpty() ? kalvora::ShownName(first.folder) : error));

  // With nothing to play the window says why (as a notice would: the first lines and how many
  // more); else what was left out shows over the show.
  const QString unplayable = kalvora::LinesAndMore(notes.window.mid(0, PlayerWindow::kNoticeLines),
                                                   notes.window.size() - PlayerWindow::kNoticeLines, texts.more);
  PlayerWindow window(firstEngine, playable || notes.window.isEmpty() ? texts.noShow : unplayable,
                      settings.framesPerSecond);
  window.setMoreText(texts.more);
  qsizetype notesSaid = 0;
  auto tell = [&](const PlayerNotes& n) {
    for (; notesSaid < n.log.size(); ++notesSaid) {
      std::fprintf(stderr, "Not read: %s\n", qPrintable(n.log[notesSaid]));
      if (playable) window.addNotice(n.window[notesSaid]);
    }
  };
  tell(notes);
  auto titleFor = [&](const Engine* e) {
    const QString title = e ? e->setup().show.title : QString();
    // The title comes from the CD's Diashow.ini: shown as message names are, never raw.
    return title.isEmpty() ? texts.windowTitle : texts.windowTitle + " - " + kalvora::ShownName(title);
  };
  window.setWindowTitle(titleFor(firstEngine));
  window.setEndOnAnyInput(playable && settings.screensaver);
  PlaceWindow(window, app.primaryScreen(), playable && settings.fullscreen);

  // Each slideshow brings its own music.
  std::unique_ptr<Music> music;
  auto startMusic = [&](const Engine* e) {
    music = std::make_unique<Music>(e ? e->setup().show.audio : QStringList());
    QObject::connect(music.get(), &Music::cannotStart, &window, [&](int error) {
      window.addNotice(error == ENOENT ? texts.noMusicProgram : texts.musicNotStarted);
    });
    music->start();
  };
  startMusic(firstEngine);
  window.setFollowUp([&]() -> Engine* {
    music->stop();
    Engine* e = sequence ? sequence->next() : nullptr;
    if (sequence) tell(sequence->notes());
    if (e) {
      window.setWindowTitle(titleFor(e));
      startMusic(e);
    }
    return e;
  });

  QFile log;
  LogShownPictures(window, log);
  GrabTitleCards(window);
  CloseAfterTestTime(window);

  const int rc = app.exec();
  music->stop();
  WriteReport(first, window, settings, playable);
  return playable ? rc : 2;
}
