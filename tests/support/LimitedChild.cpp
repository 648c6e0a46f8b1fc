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
#include <QStandardPaths>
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
// The exit code of a program that could not be started; its log says why.
constexpr int kStartFailed = 127;
constexpr char kStartFailedNote[] = "the child could not start its program\n";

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

QByteArray fileBytes(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Waits for the child (killing it at the deadline) and gathers what it left: its log, and its
// output where it has a file for it.
ChildRun finish(pid_t pid, const QElapsedTimer& clock, int deadlineSeconds, const QString& log,
                const QString& output = {}) {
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
  run.log = fileBytes(log);
  if (!output.isEmpty()) run.output = fileBytes(output);
  if (run.exited && run.exitCode == kLimitFailed && run.log.startsWith(kLimitFailedNote))
    ADD_FAILURE() << "the child's address-space limit could not be set";
  if (run.exited && run.exitCode == kStartFailed && run.log.endsWith(kStartFailedNote))
    ADD_FAILURE() << "the child could not start its program: " << run.log.constData();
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

// execve's arguments for program with args, and the test's environment with env added; a
// program without a folder is looked for on the PATH.
struct ExecArguments {
  std::vector<std::string> argStrings, envStrings;
  std::vector<char*> argv, envp;
  std::string input, output;  // the files for its stdin and stdout
  ExecArguments(const QString& program, const QStringList& args, const QStringList& env) {
    const QString found = program.contains('/') ? program : QStandardPaths::findExecutable(program);
    argStrings.push_back(QFile::encodeName(found.isEmpty() ? program : found).toStdString());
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
  const int in = open(a.input.c_str(), O_RDONLY);
  const int out = open(a.output.c_str(), O_WRONLY | O_TRUNC);
  if (in >= 0 && out >= 0 && dup2(in, 0) == 0 && dup2(out, 1) == 1 && (dir.empty() || chdir(dir.c_str()) == 0))
    execve(a.argv[0], a.argv.data(), a.envp.data());
  const ssize_t n = write(2, kStartFailedNote, sizeof kStartFailedNote - 1);
  (void)n;
  _exit(kStartFailed);
}
}  // namespace

std::string ChildRun::why() const {
  std::string how = killedAtDeadline ? "killed at its deadline"
                    : signal != 0    ? "ended by signal " + std::to_string(signal)
                                     : "exit code " + std::to_string(exitCode);
  return how + "; its log: " + log.toStdString();
}

ChildRun RunChild(const QString& program, const QStringList& args, const ChildSetup& setup) {
  LimitedChild child(program, args, setup);
  return child.wait();
}

ChildRun RunChild(const QString& program, const QStringList& args, const QStringList& env, int64_t addressSpaceMb,
                  int deadlineSeconds, const QString& workDir) {
  return RunChild(program, args, ChildSetup{env, addressSpaceMb, deadlineSeconds, workDir, {}});
}

LimitedChild::LimitedChild(const QString& program, const QStringList& args, const QStringList& env,
                           int64_t addressSpaceMb, int deadlineSeconds, const QString& workDir)
    : LimitedChild(program, args, ChildSetup{env, addressSpaceMb, deadlineSeconds, workDir, {}}) {}

LimitedChild::LimitedChild(const QString& program, const QStringList& args, const ChildSetup& setup)
    : logFile_(std::make_unique<QTemporaryFile>()),
      outFile_(std::make_unique<QTemporaryFile>()),
      inFile_(std::make_unique<QTemporaryFile>()),
      deadlineSeconds_(setup.deadlineSeconds) {
  if (!logFile_->open() || !outFile_->open() || !inFile_->open() ||
      inFile_->write(setup.input) != setup.input.size() || !inFile_->flush()) {
    ADD_FAILURE() << "no files for the child's log, output or input";
    return;
  }
  ExecArguments a(program, args, setup.env);
  a.input = QFile::encodeName(inFile_->fileName()).toStdString();
  a.output = QFile::encodeName(outFile_->fileName()).toStdString();
  const std::string dir = QFile::encodeName(setup.workDir).toStdString();
  clock_.start();
  pid_ = forkChild(logFile_->fileName().toStdString(), setup.addressSpaceMb > 0 && !kSanitized,
                   rlim_t(setup.addressSpaceMb) << 20, [&] { execIn(dir, a); });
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

QByteArray LimitedChild::log() const { return fileBytes(logFile_->fileName()); }

QByteArray LimitedChild::output() const { return fileBytes(outFile_->fileName()); }

ChildRun LimitedChild::wait() {
  if (pid_ <= 0) return {};
  if (!waited_) {
    waited_ = true;
    run_ = finish(pid_, clock_, deadlineSeconds_, logFile_->fileName(), outFile_->fileName());
  }
  return run_;
}

ChildRun LimitedChild::stop(int sig, int graceSeconds) {
  if (signal(sig)) {
    QElapsedTimer grace;
    grace.start();
    while (running() && grace.elapsed() < qint64(graceSeconds) * 1000) QThread::msleep(20);
    if (running()) signal(SIGKILL);
  }
  return wait();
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
