// A test program of window sizes and places: it runs on a private X server with the screen size
// KV_X_SCREEN names (XServer.h), so the real window system places and sizes the windows.
#include <QApplication>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>

#include "XServer.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  // Listing the tests needs no screen.
  if (::testing::GTEST_FLAG(list_tests)) return RUN_ALL_TESTS();
  auto server = std::make_unique<testsupport::XServer>(testsupport::XScreenSize());
  if (!server->running()) {
    fprintf(stderr, "%s\n", qPrintable(server->error()));
    return 1;
  }
  qputenv("DISPLAY", server->display().toLatin1());
  qputenv("QT_QPA_PLATFORM", "xcb");
  int result = 0;
  {
    QApplication app(argc, argv);
    result = RUN_ALL_TESTS();
  }
  return result;
}
