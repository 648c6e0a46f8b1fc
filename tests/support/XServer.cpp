#include "XServer.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QThread>
#include <csignal>

#include "LimitedChild.h"

namespace testsupport {

XServer::XServer(QSize screen) : screen_(screen) {
  // Xvfb picks a free display itself and writes its number to its output once it takes
  // connections: no guessing of free numbers. It runs for the whole test program, so its
  // deadline is only a net for a server left behind.
  auto server = std::make_unique<LimitedChild>(
      "Xvfb",
      QStringList{"-displayfd", "1", "-screen", "0", QString("%1x%2x24").arg(screen.width()).arg(screen.height()),
                  "-nolisten", "tcp", "-noreset"},
      ChildSetup().withDeadlineSeconds(24 * 3600));
  // A safety net only: the server answers as soon as it runs.
  QElapsedTimer waited;
  waited.start();
  while (!server->output().endsWith('\n') && server->running() && waited.elapsed() < 60000) QThread::msleep(10);
  bool ok = false;
  const int value = server->output().trimmed().toInt(&ok);
  if (!ok) {
    error_ = "Xvfb did not start (no display number): " + QString::fromUtf8(server->stop(SIGKILL, 1).log);
    return;
  }
  server_ = std::move(server);
  display_ = QString(":%1").arg(value);
}

XServer::~XServer() {
  if (server_) server_->stop(SIGTERM, 30);
}

QSize XScreenSize() {
  const QString text = qEnvironmentVariable("KV_X_SCREEN", "1024x768");
  const auto m = QRegularExpression("^(\\d+)x(\\d+)$").match(text);
  return m.hasMatch() ? QSize(m.captured(1).toInt(), m.captured(2).toInt()) : QSize(1024, 768);
}

}  // namespace testsupport
