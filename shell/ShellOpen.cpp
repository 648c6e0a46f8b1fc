#include "ShellOpen.h"

#include <QDesktopServices>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTimer>
#include <QUrl>
#include <cerrno>

#include "Language.h"
#include "Process.h"
#include "Prompter.h"

namespace {
ShellOpenHook g_hook = nullptr;

// An opener that ends with an error this soon could not open the item; one that runs longer has
// started its program (the desktop's opener waits for a browser it starts, for instance), and
// how that program ends later is not about opening.
constexpr qint64 kGiveUpWindowMs = 30000;

// Starts the program on the item and watches how it ends. The watch is not owned by anything:
// an opener still running when the program ends is left running (a browser started through it
// stays open).
bool LaunchWatched(const QString& program, const QString& item, const std::function<void()>& failed) {
  auto* p = new kalvora::ChildProgram;
  QElapsedTimer clock;
  clock.start();
  p->finished = [p, clock, failed](int code, bool crashed) {
    if ((code != 0 || crashed) && clock.elapsed() < kGiveUpWindowMs && failed) failed();
    QTimer::singleShot(0, [p] { delete p; });
  };
  if (p->start(program, {item}, QString(), true) != 0) {
    delete p;
    return false;
  }
  return true;
}
}  // namespace

bool ShellOpenDocument(const QString& pathOrUrl, const std::function<void()>& failed) {
  if (g_hook) return g_hook(pathOrUrl);
  const bool address = pathOrUrl.contains("://") || pathOrUrl.startsWith("mailto:", Qt::CaseInsensitive);
  const QUrl url = address ? QUrl(pathOrUrl) : QUrl::fromLocalFile(pathOrUrl);
  const QString item = address ? url.toString() : pathOrUrl;
  // The desktop's opener says whether it could open the item; Qt's own launch only whether it
  // could start the opener.
  const QString opener = QStandardPaths::findExecutable("xdg-open");
  if (!opener.isEmpty()) return LaunchWatched(opener, item, failed);
  // Without it, Debian's browser alternatives may still be there.
  if (url.scheme() != "mailto")
    for (const char* browser : {"x-www-browser", "sensible-browser"}) {
      const QString program = QStandardPaths::findExecutable(QString::fromLatin1(browser));
      if (!program.isEmpty() && LaunchWatched(program, url.toString(), failed)) return true;
    }
  return QDesktopServices::openUrl(url);
}

void SetShellOpenHook(ShellOpenHook hook) { g_hook = hook; }

QString StartFailureText(const QString& program, int error) {
  QString reason;
  switch (error) {
    case ENOENT:
    case ENOTDIR: reason = LanguageText(14031, "Die Programmdatei fehlt."); break;
    case EACCES:
    case EPERM:
    case ENOEXEC: reason = LanguageText(14032, "Die Programmdatei kann nicht ausgeführt werden."); break;
    case ENOMEM:
    case EAGAIN:
      reason = LanguageText(14033, "Es ist nicht genug Arbeitsspeicher frei. Bitte schließen Sie andere Programme und "
                                   "versuchen Sie es noch einmal.");
      break;
    default: reason = LanguageText(14034, "Systemfehler Nr.") + " " + QString::number(error); break;
  }
  return LanguageText(14030, "Das Programm konnte nicht gestartet werden:") + "\n" + program + "\n\n" + reason;
}

bool OpenHelpPage(const QString& path) {
  if (!QFileInfo(path).isFile()) {
    kalvora::ShowMessage(LanguageText(14008, "Die Hilfeseite wurde nicht gefunden:") + "\n" + path);
    return false;
  }
  const auto say = [path] {
    kalvora::ShowMessage(LanguageText(14006, "Der Internet-Browser konnte nicht gestartet werden. Bitte prüfen Sie, ob auf "
                                             "Ihrem System ein Browser eingerichtet ist.") +
                         "\n" + path);
  };
  if (ShellOpenDocument(path, say)) return true;
  say();
  return false;
}

bool OpenWebAddress(const QString& address) {
  const auto say = [address] {
    if (address.startsWith("mailto:", Qt::CaseInsensitive))
      kalvora::ShowMessage(LanguageText(14009, "Das E-Mail-Programm konnte nicht gestartet werden. Bitte prüfen Sie, ob auf "
                                               "Ihrem System ein E-Mail-Programm eingerichtet ist.") +
                           "\n" + address.mid(7));
    else
      kalvora::ShowMessage(LanguageText(14007, "Die Internetseite konnte nicht geöffnet werden, weil kein Browser "
                                               "eingerichtet ist. Die Adresse lautet:") +
                           "\n" + address);
  };
  if (ShellOpenDocument(address, say)) return true;
  say();
  return false;
}
