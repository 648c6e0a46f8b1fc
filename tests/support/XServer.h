#pragma once
// A private X server (Xvfb) for tests of window sizes and places, which the offscreen platform
// cannot see. The screen size given on Xvfb's command line is the oracle such a test compares
// with. Test programs built with kalvora_x11_test run on one (XTestMain.cpp); a test that runs
// the player or the program as a child hands it display().
#include <QSize>
#include <QString>
#include <memory>

namespace testsupport {

class LimitedChild;

class XServer {
 public:
  // Starts Xvfb with one screen of that size on a display nobody holds and waits until it takes
  // connections; running() says whether it did, error() why not.
  explicit XServer(QSize screen);
  ~XServer();  // ends the server
  XServer(const XServer&) = delete;
  XServer& operator=(const XServer&) = delete;
  bool running() const { return server_ != nullptr; }
  QString display() const { return display_; }  // ":N"
  QSize screen() const { return screen_; }
  QString error() const { return error_; }

 private:
  std::unique_ptr<LimitedChild> server_;
  QSize screen_;
  QString display_;
  QString error_;
};

// The screen size this test program's X server was started with (KV_X_SCREEN, "WxH", default
// 1024x768): what a test of a kalvora_x11_test program compares with.
QSize XScreenSize();

}  // namespace testsupport
