#include "LimitedChild.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <QFile>
#include <QProcessEnvironment>
#include <QTemporaryFile>
#include <QThread>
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

std::vector<char*> pointers(std::vector<std::string>& strings) {
  std::vector<char*> out;
  for (std::string& s : strings) out.push_back(s.data());
  out.push_back(nullptr);
  return out;
}
}  // namespace

ChildRun RunChild(const QString& program, const QStringList& args, const QStringList& env, int64_t addressSpaceMb,
                  int deadlineSeconds, const QString& workDir) {
  ChildRun run;
  QTemporaryFile logFile;
  if (!logFile.open()) return run;
  std::vector<std::string> argStrings{program.toStdString()};
  for (const QString& a : args) argStrings.push_back(a.toStdString());
  QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
  for (const QString& entry : env) e.insert(entry.section('=', 0, 0), entry.section('=', 1));
  std::vector<std::string> envStrings;
  for (const QString& entry : e.toStringList()) envStrings.push_back(entry.toStdString());
  std::vector<char*> argv = pointers(argStrings);
  std::vector<char*> envp = pointers(envStrings);
  const std::string dir = workDir.toStdString();
  const std::string log = logFile.fileName().toStdString();
  const rlim_t limit = rlim_t(addressSpaceMb) << 20;
  const bool limited = addressSpaceMb > 0 && !kSanitized;

  QElapsedTimer clock;
  clock.start();
  const pid_t pid = fork();
  if (pid < 0) return run;
  if (pid == 0) {
    // Only calls that are safe between fork and exec.
    if (limited) {
      struct rlimit r{limit, limit};
      setrlimit(RLIMIT_AS, &r);
    }
    const int fd = open(log.c_str(), O_WRONLY | O_TRUNC);
    if (fd >= 0) dup2(fd, 2);
    if (!dir.empty() && chdir(dir.c_str()) != 0) _exit(126);
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  int status = 0;
  struct rusage usage {};
  for (;;) {
    const pid_t r = wait4(pid, &status, WNOHANG, &usage);
    if (r == pid) break;
    if (r < 0) return run;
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
  QFile f(logFile.fileName());
  if (f.open(QIODevice::ReadOnly)) run.log = f.readAll();
  return run;
}

}  // namespace testsupport
