#include "XServer.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QByteArray>
#include <QRegularExpression>
#include <cerrno>
#include <cstring>

extern char** environ;

namespace testsupport {

XServer::XServer(QSize screen) : screen_(screen) {
  // Xvfb picks a free display itself and writes its number to the pipe once it takes
  // connections: no guessing of free numbers, no polling for the socket.
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) {
    error_ = QString("pipe: %1").arg(strerror(errno));
    return;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], 3);
  const QByteArray size = QString("%1x%2x24").arg(screen.width()).arg(screen.height()).toLatin1();
  const char* argv[] = {"Xvfb", "-displayfd", "3", "-screen", "0", size.constData(), "-nolisten", "tcp",
                        "-noreset", nullptr};
  pid_t pid = 0;
  const int rc = posix_spawnp(&pid, "Xvfb", &actions, nullptr, const_cast<char* const*>(argv), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(fds[1]);
  if (rc != 0) {
    error_ = QString("Xvfb could not be started: %1").arg(strerror(rc));
    close(fds[0]);
    return;
  }
  pid_ = pid;
  QByteArray number;
  // A safety net only: the server answers as soon as it runs.
  pollfd p{fds[0], POLLIN, 0};
  while (!number.endsWith('\n') && poll(&p, 1, 60000) > 0) {
    char buf[32];
    const ssize_t n = read(fds[0], buf, sizeof buf);
    if (n <= 0) break;
    number.append(buf, int(n));
  }
  close(fds[0]);
  bool ok = false;
  const int value = number.trimmed().toInt(&ok);
  if (!ok) {
    error_ = "Xvfb did not start (no display number)";
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = 0;
    return;
  }
  display_ = QString(":%1").arg(value);
}

XServer::~XServer() {
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);
  waitpid(pid_, nullptr, 0);
}

QSize XScreenSize() {
  const QString text = qEnvironmentVariable("KV_X_SCREEN", "1024x768");
  const auto m = QRegularExpression("^(\\d+)x(\\d+)$").match(text);
  return m.hasMatch() ? QSize(m.captured(1).toInt(), m.captured(2).toInt()) : QSize(1024, 768);
}

}  // namespace testsupport
