// The titles the window system shows (Qt puts the program's name behind a window's own title):
// the main window with an open slideshow names the program once.
#include <QPushButton>
#include <QTest>

#include "LimitedChild.h"
#include "OutsideTool.h"
#include "ProductionFixture.h"

using prodtest::ProductionTest;

namespace {
class WindowTitleTest : public ProductionTest {
 protected:
  // The window's name as the X server holds it, read by xdotool.
  static QString shownName(const QWidget* w) {
    const testsupport::ChildRun run = testsupport::RunChild(
        "/bin/sh", {"-c", "exec xdotool getwindowname " + QString::number(w->winId()) + " 1>&2"}, {}, 0, 60);
    return QString::fromUtf8(run.log).trimmed();
  }
};
}  // namespace

TEST_F(WindowTitleTest, TheMainWindowNamesTheProgramOnce) {
  KV_NEED_TOOL("xdotool");
  for (const char* language : {"GERMAN", "ENGLISH"}) {
    SCOPED_TRACE(language);
    restartIn(language);
    const bool english = QString(language) == "ENGLISH";
    const QString product = english ? "Slidora" : "Kalvora Plus";
    makeSlideshow("Archive_0003", "Farben und Formen", {"a.jpg"});
    mf->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(mf));
    KV_WAIT_FOR(shownName(mf) == product, 60000);
    selectArchive("Archive_0003");
    mf->Open1BitBtn->click();
    ASSERT_EQ(mf->FArchiveFolder, "Archive_0003");
    KV_WAIT_FOR(shownName(mf).contains("Farben"), 60000);
    const QString expected = QString(english ? "Archive" : "Archiv") + ": Farben und Formen \u2014 " + product;
    EXPECT_EQ(shownName(mf), expected);
  }
}
