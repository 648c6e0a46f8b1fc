#include "LimitedChild.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>
#include <QProcessEnvironment>
#include <QTemporaryFile>
#include <QThread>
#include <QXmlStreamReader>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

namespace testsupport {

namespace {
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

// The exit code of a child whose limit could not be set; its log says why.
constexpr int kLimitFailed = 125;
constexpr char kLimitFailedNote[] = "setrlimit(RLIMIT_AS) failed\n";

std::vector<char*> pointers(std::vector<std::string>& strings) {
  std::vector<char*> out;
  for (std::string& s : strings) out.push_back(s.data());
  out.push_back(nullptr);
  return out;
}

// In the child, before anything else: stderr to the log, then the limit. Only calls that are
// safe between fork and exec.
void prepareChild(const char* log, bool limited, rlim_t limit) {
  const int fd = open(log, O_WRONLY | O_TRUNC);
  if (fd >= 0) dup2(fd, 2);
  if (limited) {
    struct rlimit r{limit, limit};
    if (setrlimit(RLIMIT_AS, &r) != 0) {
      const ssize_t n = write(2, kLimitFailedNote, sizeof kLimitFailedNote - 1);
      (void)n;
      _exit(kLimitFailed);
    }
  }
}

// Waits for the child (killing it at the deadline) and gathers what it left.
ChildRun finish(pid_t pid, const QElapsedTimer& clock, int deadlineSeconds, const QString& log) {
  ChildRun run;
  int status = 0;
  struct rusage usage {};
  for (;;) {
    const pid_t r = wait4(pid, &status, WNOHANG, &usage);
    if (r == pid) break;
    if (r < 0) {
      ADD_FAILURE() << "wait4 on the child failed: " << std::strerror(errno);
      return run;
    }
    if (clock.elapsed() > qint64(deadlineSeconds) * 1000) {
      kill(pid, SIGKILL);
      wait4(pid, &status, 0, &usage);
      run.killedAtDeadline = true;
      break;
    }
    QThread::msleep(20);
  }
  run.seconds = clock.nsecsElapsed() / 1e9;
  run.exited = !run.killedAtDeadline && WIFEXITED(status);
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.signal = WIFSIGNALED(status) && !run.killedAtDeadline ? WTERMSIG(status) : 0;
  run.peakMb = int64_t(usage.ru_maxrss) / 1024;  // kilobytes on Linux
  QFile f(log);
  if (f.open(QIODevice::ReadOnly)) run.log = f.readAll();
  if (run.exited && run.exitCode == kLimitFailed && run.log.startsWith(kLimitFailedNote))
    ADD_FAILURE() << "the child's address-space limit could not be set";
  return run;
}

// Forks: the child sets up its log and its limit, then runs inChild, which ends it. -1 when no
// child could be made (the test has failed).
pid_t forkChild(const std::string& log, bool limited, rlim_t limit, const std::function<void()>& inChild) {
  const pid_t pid = fork();
  if (pid < 0) {
    ADD_FAILURE() << "fork failed: " << std::strerror(errno);
    return -1;
  }
  if (pid == 0) {
    prepareChild(log.c_str(), limited, limit);
    inChild();
    _exit(127);
  }
  return pid;
}

// Forks as above and waits for the child.
ChildRun forkAndWait(bool limited, rlim_t limit, int deadlineSeconds, const std::function<void()>& inChild) {
  QTemporaryFile logFile;
  if (!logFile.open()) {
    ADD_FAILURE() << "no log file for the child";
    return {};
  }
  QElapsedTimer clock;
  clock.start();
  const pid_t pid = forkChild(logFile.fileName().toStdString(), limited, limit, inChild);
  if (pid < 0) return {};
  return finish(pid, clock, deadlineSeconds, logFile.fileName());
}

// execve's arguments for program with args, and the test's environment with env added.
struct ExecArguments {
  std::vector<std::string> argStrings, envStrings;
  std::vector<char*> argv, envp;
  ExecArguments(const QString& program, const QStringList& args, const QStringList& env) {
    argStrings.push_back(program.toStdString());
    for (const QString& a : args) argStrings.push_back(a.toStdString());
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    for (const QString& entry : env) e.insert(entry.section('=', 0, 0), entry.section('=', 1));
    for (const QString& entry : e.toStringList()) envStrings.push_back(entry.toStdString());
    argv = pointers(argStrings);
    envp = pointers(envStrings);
  }
};

// Runs in the child: only calls that are safe between fork and exec.
void execIn(const std::string& dir, ExecArguments& a) {
  if (!dir.empty() && chdir(dir.c_str()) != 0) _exit(126);
  execve(a.argv[0], a.argv.data(), a.envp.data());
}
}  // namespace

ChildRun RunChild(const QString& program, const QStringList& args, const QStringList& env, int64_t addressSpaceMb,
                  int deadlineSeconds, const QString& workDir) {
  LimitedChild child(program, args, env, addressSpaceMb, deadlineSeconds, workDir);
  return child.wait();
}

LimitedChild::LimitedChild(const QString& program, const QStringList& args, const QStringList& env,
                           int64_t addressSpaceMb, int deadlineSeconds, const QString& workDir)
    : logFile_(std::make_unique<QTemporaryFile>()), deadlineSeconds_(deadlineSeconds) {
  if (!logFile_->open()) {
    ADD_FAILURE() << "no log file for the child";
    return;
  }
  ExecArguments a(program, args, env);
  const std::string dir = workDir.toStdString();
  clock_.start();
  pid_ = forkChild(logFile_->fileName().toStdString(), addressSpaceMb > 0 && !kSanitized,
                   rlim_t(addressSpaceMb) << 20, [&] { execIn(dir, a); });
}

LimitedChild::~LimitedChild() {
  if (pid_ <= 0 || waited_) return;
  kill(pid_, SIGKILL);
  wait();
}

bool LimitedChild::running() const {
  if (pid_ <= 0 || waited_) return false;
  // Asked without collecting it: wait() still finds it and its peak.
  siginfo_t info{};
  return waitid(P_PID, id_t(pid_), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == 0;
}

bool LimitedChild::signal(int sig) const { return pid_ > 0 && !waited_ && kill(pid_, sig) == 0; }

QByteArray LimitedChild::log() const {
  QFile f(logFile_->fileName());
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

ChildRun LimitedChild::wait() {
  if (pid_ <= 0) return {};
  if (!waited_) {
    waited_ = true;
    run_ = finish(pid_, clock_, deadlineSeconds_, logFile_->fileName());
  }
  return run_;
}

ChildRun RunInChild(const std::function<int()>& body, int64_t addressSpaceMb, int deadlineSeconds) {
  return forkAndWait(addressSpaceMb > 0, rlim_t(addressSpaceMb) << 20, deadlineSeconds, [&] {
    int code = 1;
    try {
      code = body();
    } catch (...) {
      code = 124;
    }
    _exit(code);
  });
}

QStringList CompletedTests(const QString& report) {
  QFile file(report);
  if (!file.open(QIODevice::ReadOnly)) return {};
  QStringList out;
  QXmlStreamReader xml(&file);
  while (!xml.atEnd()) {
    if (xml.readNext() != QXmlStreamReader::StartElement || xml.name() != QLatin1String("testcase")) continue;
    const QXmlStreamAttributes a = xml.attributes();
    if (a.value("status") == QLatin1String("run") && a.value("result") == QLatin1String("completed"))
      out << a.value("classname").toString() + "." + a.value("name").toString();
  }
  return out;
}

namespace {
// A size line of /proc/self/status ("VmSize:", "VmRSS:") in MB, -1 when unknown.
int64_t StatusMb(const char* field) {
  QFile status("/proc/self/status");
  if (!status.open(QIODevice::ReadOnly)) return -1;
  for (const QByteArray& line : status.readAll().split('\n'))
    if (line.startsWith(field)) return line.mid(qsizetype(std::strlen(field))).trimmed().split(' ').first().toLongLong() / 1024;
  return -1;
}
}  // namespace

int64_t VirtualSizeMb() { return StatusMb("VmSize:"); }

int64_t ResidentSizeMb() { return StatusMb("VmRSS:"); }

}  // namespace testsupport
