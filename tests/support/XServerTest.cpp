// The X test programs run where the window system is real: Qt is on xcb, and its screen is the
// size on Xvfb's command line, so window tests compare with that size.
#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "XServer.h"

TEST(XServer, TheProgramRunsOnTheServersScreenOfTheSizeGiven) {
  EXPECT_EQ(QGuiApplication::platformName(), "xcb");
  const QSize size = testsupport::XScreenSize();
  EXPECT_EQ(QGuiApplication::primaryScreen()->geometry(), QRect(QPoint(0, 0), size));
}

TEST(XServer, ASecondServerRunsBesideTheFirstAndEnds) {
  QString display;
  {
    testsupport::XServer second(QSize(640, 480));
    ASSERT_TRUE(second.running()) << qPrintable(second.error());
    display = second.display();
    EXPECT_NE(display, qEnvironmentVariable("DISPLAY"));
  }
  const QString socket = "/tmp/.X11-unix/X" + display.mid(1);
  EXPECT_FALSE(QFile::exists(socket)) << qPrintable(socket);
}
