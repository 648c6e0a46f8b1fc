#include "Process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QEventLoop>
#include <QFile>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <QTimer>
#include <cerrno>
#include <memory>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace kalvora {

namespace {
StartProgramHook g_hook = nullptr;

// posix_spawn, not fork: the child never gets a copy of the program's address space, so a
// start does not depend on how much memory the program has mapped. Its result is the exec's
// own error too (a missing or unrunnable file).
int Spawn(const QString& program, const QStringList& args, const QString& folder, bool detached, pid_t& pid) {
  const QString path = program.contains('/') ? program : QStandardPaths::findExecutable(program);
  if (path.isEmpty()) return ENOENT;
  std::vector<std::string> strings{QFile::encodeName(path).toStdString()};
  for (const QString& a : args) strings.push_back(a.toStdString());
  std::vector<char*> argv;
  for (std::string& s : strings) argv.push_back(s.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attr;
  posix_spawn_file_actions_init(&actions);
  posix_spawnattr_init(&attr);
  const std::string dir = QFile::encodeName(folder).toStdString();
  if (!dir.empty()) posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
  if (!detached) posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  // The child starts with no signal blocked and SIGPIPE as the system has it.
  sigset_t none, defaults;
  sigemptyset(&none);
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
  if (detached) flags |= POSIX_SPAWN_SETSID;  // its own session: it outlives the program
  posix_spawnattr_setflags(&attr, flags);
  const int err = posix_spawn(&pid, argv[0], &actions, &attr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  return err;
}

int waitStatus(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return status;
}
}  // namespace

void SetStartProgramHook(StartProgramHook hook) { g_hook = hook; }

bool StartProgram(const QString& program, const QStringList& args, const QString& workingFolder, int* error) {
  if (g_hook) {
    const bool ok = g_hook(program, args, workingFolder);
    if (!ok && error) *error = ENOENT;
    return ok;
  }
  pid_t pid = 0;
  const int err = Spawn(program, args, workingFolder, true, pid);
  if (error) *error = err;
  if (err != 0) return false;
  // Nobody else waits for it: its end is collected so that it leaves no zombie behind.
  try {
    std::thread([pid] { waitStatus(pid); }).detach();
  } catch (...) {
  }
  return true;
}

ProgramResult RunProgramAndWait(const QString& program, const QStringList& args,
                                const QString& workingFolder, int timeoutMs, const std::function<bool()>& stop) {
  ProgramResult r;
  pid_t pid = 0;
  r.startError = Spawn(program, args, workingFolder, false, pid);
  if (r.startError != 0) return r;
  r.started = true;
  // A pidfd becomes readable when the program ends: the event loop waits on it.
  const int pidfd = int(::syscall(SYS_pidfd_open, pid, 0));
  QEventLoop loop;
  std::unique_ptr<QSocketNotifier> ended;
  QTimer poll;
  if (pidfd >= 0) {
    ended = std::make_unique<QSocketNotifier>(pidfd, QSocketNotifier::Read);
    QObject::connect(ended.get(), &QSocketNotifier::activated, &loop, &QEventLoop::quit);
  } else {
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
      siginfo_t info{};
      if (::waitid(P_PID, id_t(pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0 || info.si_pid == pid) loop.quit();
    });
    poll.start(20);
  }
  QTimer timer;
  timer.setSingleShot(true);
  QObject::connect(&timer, &QTimer::timeout, &loop, [&] {
    r.timedOut = true;
    loop.quit();
  });
  if (timeoutMs >= 0) timer.start(timeoutMs);
  QTimer asking;
  if (stop) {
    QObject::connect(&asking, &QTimer::timeout, &loop, [&] {
      if (!stop()) return;
      r.stopped = true;
      loop.quit();
    });
    asking.start(30);
  }
  siginfo_t info{};
  if (::waitid(P_PID, id_t(pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0 || info.si_pid != pid) loop.exec();
  if (r.timedOut || r.stopped) ::kill(pid, SIGKILL);
  const int status = waitStatus(pid);
  ended.reset();
  if (pidfd >= 0) ::close(pidfd);
  if (r.timedOut || r.stopped) return r;
  r.crashed = !WIFEXITED(status);
  r.exitCode = r.crashed ? -1 : WEXITSTATUS(status);
  return r;
}

}  // namespace kalvora
