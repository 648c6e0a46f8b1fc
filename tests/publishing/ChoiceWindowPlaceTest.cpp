// The choice window of the CD export on a real X server of each screen size a user has: its list
// is as wide as its longest title, so no title hides behind a horizontal scroll bar, and a title
// wider than the screen leaves the window on the screen, as wide as the screen allows.
#include <QListWidget>
#include <QScreen>
#include <QScrollBar>
#include <QWindow>

#include "PublishingFixture.h"
#include "TestSupport.h"
#include "XServer.h"
#include "fExport.h"

namespace {
class ChoiceWindowTest : public pubtest::PublishingTest {};
}  // namespace

TEST_F(ChoiceWindowTest, TheListIsSizedToTheLongestTitleWithinTheScreen) {
  const QSize size = testsupport::XScreenSize();
  const auto slideshowFolder = [this](const QString& name, const QByteArray& ini) {
    shelltest::writeText(root + name + "/Diashow.ini", ini);
  };
  const auto showAgain = [](TExportForm& w) {
    w.hide();
    w.show();
    KV_WAIT_FOR(w.windowHandle() && w.windowHandle()->isExposed(), 30000);
  };
  TExportForm choice;
  const QString longTitle = QString::fromUtf8("Lange Sitzung Fünfhundert Bilder vom Sommer am Bodensee");
  slideshowFolder("Archive_0002", "[DIASHOW]\r\nTitel=" + longTitle.toUtf8() + "\r\n");
  QListWidget* list = choice.CheckListBox;
  showAgain(choice);
  const int widest = list->fontMetrics().horizontalAdvance("Archive_0002 " + longTitle);
  EXPECT_GT(list->viewport()->width(), widest);
  EXPECT_FALSE(list->horizontalScrollBar()->isVisible());
  EXPECT_TRUE(QRect(QPoint(0, 0), size).contains(choice.frameGeometry()));
  // Far too long for any screen: as wide as the screen allows, and on it.
  slideshowFolder("Archive_0003", "[DIASHOW]\r\nTitel=" + longTitle.repeated(12).toUtf8() + "\r\n");
  showAgain(choice);
  const QRect frame = choice.frameGeometry();
  EXPECT_TRUE(QRect(QPoint(0, 0), size).contains(frame))
      << frame.x() << "+" << frame.width() << " on " << size.width();
  EXPECT_GT(frame.width(), size.width() * 3 / 4);
}
