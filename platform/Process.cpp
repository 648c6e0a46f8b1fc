#include "Process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QEventLoop>
#include <QFile>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <QTimer>
#include <cerrno>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace kalvora {

namespace {
StartProgramHook g_hook = nullptr;

struct Output {
  bool quietOut = false;
  bool quietErr = false;
  bool bound = false;  // ends with the thread that started it (ChildProgram::endsWithProgram)
  std::string outFile;  // standard output into this file instead (ChildProgram::outputFile)
  std::string errFile;  // error output into this file (ChildProgram::errorFile)
};

// What the child of a bound start does before its exec; every step a system call.
struct ChildSteps {
  const char* path;
  char* const* argv;
  const char* dir;  // null: stays where it is
  int out, err;     // -1: kept as they are
  int report;       // gets the error when the exec is not reached
  pid_t parent;
};

[[noreturn]] void RunChild(const ChildSteps& c) {
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  // Ended before the line above: nothing would end the child any more.
  if (::getppid() != c.parent) ::_exit(127);
  struct sigaction dfl = {};
  dfl.sa_handler = SIG_DFL;
  for (int sig = 1; sig < NSIG; ++sig) {
    struct sigaction a;
    if (::sigaction(sig, nullptr, &a) == 0 && (sig == SIGPIPE || (a.sa_handler != SIG_DFL && a.sa_handler != SIG_IGN)))
      ::sigaction(sig, &dfl, nullptr);
  }
  if ((c.out < 0 || ::dup2(c.out, 1) >= 0) && (c.err < 0 || ::dup2(c.err, 2) >= 0) && (!c.dir || ::chdir(c.dir) == 0)) {
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    ::execv(c.path, c.argv);
  }
  const int error = errno;
  while (::write(c.report, &error, sizeof error) < 0 && errno == EINTR) {
  }
  ::_exit(127);
}

// Nothing of the caller's lives across the vfork but the steps.
__attribute__((noinline)) pid_t VforkChild(const ChildSteps* steps) {
  const pid_t child = ::vfork();
  if (child == 0) RunChild(*steps);
  return child;
}

// The child of a start bound to the program: between vfork and exec (a step posix_spawn does not
// offer) it asks the system for SIGKILL when the starting thread ends, so that a program killed
// outright leaves nothing of its own running. vfork, as posix_spawn, copies no address space; a
// failed exec reports its error through a pipe that the exec itself closes (under a sanitizer
// that makes vfork a fork, too).
int SpawnBound(const std::vector<char*>& argv, const std::string& dir, const Output& output, pid_t& pid) {
  const pid_t parent = ::getpid();
  std::vector<int> fds;
  const auto closeAll = [&fds] {
    for (int fd : fds) ::close(fd);
  };
  const auto openFd = [&fds](const char* path, int flags) {
    const int fd = ::open(path, flags | O_CLOEXEC, 0600);
    if (fd >= 0) fds.push_back(fd);
    return fd;
  };
  const int devnull = output.quietOut || output.quietErr ? openFd("/dev/null", O_WRONLY) : -1;
  const int out = output.outFile.empty() ? devnull : openFd(output.outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC);
  const int err = output.errFile.empty() ? (output.quietErr ? devnull : -1)
                                         : openFd(output.errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC);
  int report[2];
  if ((output.quietErr && devnull < 0) || ((output.quietOut || !output.outFile.empty()) && out < 0) ||
      (!output.errFile.empty() && err < 0) || ::pipe2(report, O_CLOEXEC) != 0) {
    const int error = errno;
    closeAll();
    return error;
  }
  // No handler of ours may run in the child, which shares our memory until its exec.
  sigset_t all, before;
  sigfillset(&all);
  pthread_sigmask(SIG_SETMASK, &all, &before);
  ChildSteps steps{argv[0], argv.data(), dir.empty() ? nullptr : dir.c_str(), out, err,
                   report[1], parent};
  const pid_t child = VforkChild(&steps);
  const int forkError = child < 0 ? errno : 0;
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  ::close(report[1]);
  closeAll();
  int childError = 0;
  if (!forkError) {
    ssize_t n;
    while ((n = ::read(report[0], &childError, sizeof childError)) < 0 && errno == EINTR) {
    }
    if (n != ssize_t(sizeof childError)) childError = 0;
  }
  ::close(report[0]);
  if (forkError) return forkError;
  if (childError) {
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return childError;
  }
  pid = child;
  return 0;
}

// posix_spawn, not fork: the child never gets a copy of the program's address space, so a
// start does not depend on how much memory the program has mapped. Its result is the exec's
// own error too (a missing or unrunnable file).
int Spawn(const QString& program, const QStringList& args, const QString& folder, bool detached, Output output,
          pid_t& pid) {
  const QString path = program.contains('/') ? program : QStandardPaths::findExecutable(program);
  if (path.isEmpty()) return ENOENT;
  std::vector<std::string> strings{QFile::encodeName(path).toStdString()};
  for (const QString& a : args) strings.push_back(a.toStdString());
  std::vector<char*> argv;
  for (std::string& s : strings) argv.push_back(s.data());
  argv.push_back(nullptr);
  const std::string dir = QFile::encodeName(folder).toStdString();
  if (output.bound) return SpawnBound(argv, dir, output, pid);

  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attr;
  posix_spawn_file_actions_init(&actions);
  posix_spawnattr_init(&attr);
  if (!dir.empty()) posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
  if (!output.outFile.empty())
    posix_spawn_file_actions_addopen(&actions, 1, output.outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  else if (output.quietOut)
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  if (!output.errFile.empty())
    posix_spawn_file_actions_addopen(&actions, 2, output.errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  else if (output.quietErr)
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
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
}  // namespace

void SetStartProgramHook(StartProgramHook hook) { g_hook = hook; }

bool StartProgram(const QString& program, const QStringList& args, const QString& workingFolder, int* error) {
  if (g_hook) {
    const bool ok = g_hook(program, args, workingFolder);
    if (!ok && error) *error = ENOENT;
    return ok;
  }
  pid_t pid = 0;
  const int err = Spawn(program, args, workingFolder, true, Output{}, pid);
  if (error) *error = err;
  if (err != 0) return false;
  // Nobody else waits for it: its end is collected so that it leaves no zombie behind.
  try {
    std::thread([pid] {
      int status = 0;
      while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
      }
    }).detach();
  } catch (...) {
    // No thread to be had: the program runs all the same; its end stays a zombie until we exit.
  }
  return true;
}

// A pidfd becomes readable when the program ends: the event loop watches it (or, on a kernel
// without pidfds, a timer looks now and then).
struct ChildProgram::Watch {
  int pidfd = -1;
  std::unique_ptr<QSocketNotifier> notifier;
  QTimer poll;
  QEventLoop* loop = nullptr;
  bool told = false;
  ~Watch() {
    notifier.reset();
    if (pidfd >= 0) ::close(pidfd);
  }
};

ChildProgram::ChildProgram() = default;

ChildProgram::~ChildProgram() {
  if (!ended_) {
    ::kill(pid_t(pid_), SIGKILL);
    reap(0);
  }
}

int ChildProgram::start(const QString& program, const QStringList& args, const QString& workingFolder,
                        bool quietErrors) {
  if (!ended_) stop(2000);
  watch_.reset();
  pid_t pid = 0;
  const Output output{true, quietErrors, endsWithProgram, QFile::encodeName(outputFile).toStdString(),
                      QFile::encodeName(errorFile).toStdString()};
  const int err = Spawn(program, args, workingFolder, false, output, pid);
  if (err != 0) return err;
  pid_ = pid;
  ended_ = false;
  exitCode_ = -1;
  crashed_ = false;
  watch_ = std::make_unique<Watch>();
  Watch* w = watch_.get();
  const auto check = [this, w] {
    if (!ended_) reap(WNOHANG);
    if (!ended_) return;
    w->poll.stop();
    if (w->notifier) w->notifier->setEnabled(false);
    if (w->loop) w->loop->quit();
    if (!w->told) {
      w->told = true;
      if (finished) finished(exitCode_, crashed_);
    }
  };
  w->pidfd = int(::syscall(SYS_pidfd_open, pid, 0));
  if (w->pidfd >= 0) {
    w->notifier = std::make_unique<QSocketNotifier>(w->pidfd, QSocketNotifier::Read);
    QObject::connect(w->notifier.get(), &QSocketNotifier::activated, w->notifier.get(), check);
  } else {
    QObject::connect(&w->poll, &QTimer::timeout, &w->poll, check);
    w->poll.start(50);
  }
  return 0;
}

void ChildProgram::reap(int options) const {
  if (ended_ || pid_ <= 0) return;
  int status = 0;
  pid_t r;
  while ((r = ::waitpid(pid_t(pid_), &status, options)) < 0 && errno == EINTR) {
  }
  if (r == 0) return;  // still running
  ended_ = true;
  crashed_ = r < 0 || !WIFEXITED(status);  // r < 0: collected elsewhere, its end unknown
  exitCode_ = crashed_ ? -1 : WEXITSTATUS(status);
}

bool ChildProgram::running() const {
  reap(WNOHANG);
  return !ended_;
}

qint64 ChildProgram::pid() const { return pid_; }

void ChildProgram::signal(int sig) {
  if (!ended_) ::kill(pid_t(pid_), sig);
}

bool ChildProgram::stop(int graceMs) {
  if (ended_) return true;
  if (watch_) watch_->told = true;  // ended by the caller, not by itself
  ::kill(pid_t(pid_), SIGTERM);
  if (watch_ && watch_->pidfd >= 0) {
    pollfd p{watch_->pidfd, POLLIN, 0};
    while (::poll(&p, 1, graceMs) < 0 && errno == EINTR) {
    }
  } else {
    for (int waited = 0; waited < graceMs && running(); waited += 10) ::usleep(10000);
  }
  reap(WNOHANG);
  if (!ended_) {
    ::kill(pid_t(pid_), SIGKILL);
    reap(0);
  }
  return ended_;
}

bool ChildProgram::waitForEnd(int timeoutMs, const std::function<bool()>& stop) {
  if (!running()) return true;
  QEventLoop loop;
  watch_->loop = &loop;
  QTimer timer;
  timer.setSingleShot(true);
  QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
  if (timeoutMs >= 0) timer.start(timeoutMs);
  QTimer asking;
  if (stop) {
    QObject::connect(&asking, &QTimer::timeout, &loop, [&] {
      if (stop()) loop.quit();
    });
    asking.start(30);
  }
  // It may have ended between the look above and the loop's start.
  QTimer::singleShot(0, &loop, [&] {
    if (!running()) loop.quit();
  });
  loop.exec();
  watch_->loop = nullptr;
  return !running();
}

ProgramResult RunProgramAndWait(const QString& program, const QStringList& args, const QString& workingFolder,
                                int timeoutMs, const std::function<bool()>& stop) {
  ProgramResult r;
  ChildProgram child;
  r.startError = child.start(program, args, workingFolder);
  if (r.startError != 0) return r;
  r.started = true;
  bool asked = false;
  std::function<bool()> ask;
  if (stop) ask = [&] { return asked = stop(); };
  if (!child.waitForEnd(timeoutMs, ask)) {
    (asked ? r.stopped : r.timedOut) = true;
    child.signal(SIGKILL);
    child.stop(0);
    return r;
  }
  r.crashed = child.crashed();
  r.exitCode = child.exitCode();
  return r;
}

}  // namespace kalvora
