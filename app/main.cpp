// The program's main block: start the application, load the language, create the windows,
// run the message loop until the main window closes.
#include <QApplication>
#include <QTimer>

#include "Start.h"
#include "Windows.h"
#include "fMain.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  app.setApplicationName("Kalvora");
  // For automated runs: close the main window after the given time, as a user would.
  bool ok = false;
  const int closeAfter = qEnvironmentVariableIntValue("KALVORA_CLOSE_AFTER_MS", &ok);
  if (ok) {
    // Windows that show by themselves (a message at start, the tips, the products page at the
    // end) are closed at once, as a user in a hurry would.
    auto* closer = new QTimer(&app);
    closer->setInterval(20);
    QObject::connect(closer, &QTimer::timeout, [] {
      if (QWidget* w = QApplication::activeModalWidget()) w->close();
    });
    closer->start();
  }
  StartProgram();
  // Another program works on the same archive: it was said, and nothing else comes up.
  if (MainForm->AnotherCopyRuns()) {
    DestroyWindows();
    return 0;
  }
  MainForm->show();
  if (ok) QTimer::singleShot(closeAfter, MainForm, [] { MainForm->close(); });
  const int rc = app.exec();
  DestroyWindows();
  return rc;
}
