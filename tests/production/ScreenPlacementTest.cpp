// The production window and its capture window on the screens a user has: two offscreen screens
// of 1280 x 900 and 1024 x 768 side by side (this program's own main sets them up). On each, for
// the window maximized and for 720 x 520 on a window system that maximizes nothing, every
// capture window of a PAL and an NTSC SVCD run leaves the status line, the bar, the percentage,
// the working label, the buttons and the left part of the text panel in sight, and it is placed
// and sized before the window system shows it (a window moved once shown shows what lay there).
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>

#include "EveryPercent.h"
#include "ScriptedPrompter.h"
#include "TestSupport.h"
#include "VideoTestUtil.h"
#include "fAnweisung.h"
#include "fCapture.h"
#include "fDVD.h"

namespace {

QRect globalRect(const QWidget* w) { return QRect(w->mapToGlobal(QPoint(0, 0)), w->size()); }

// Sees each capture window: where it is when hidden, and whether it moved or changed its size
// after the window system had shown it.
class CaptureWatch : public QObject {
 public:
  CaptureWatch() { qApp->installEventFilter(this); }
  ~CaptureWatch() override { qApp->removeEventFilter(this); }
  std::function<void(TCaptureForm*)> onHidden;
  int changedWhileShown = 0;

 protected:
  bool eventFilter(QObject* o, QEvent* e) override {
    auto* capture = qobject_cast<TCaptureForm*>(o);
    if (!capture) return false;
    const bool shown = capture->windowHandle() && capture->windowHandle()->isVisible();
    if (shown && (e->type() == QEvent::Move || e->type() == QEvent::Resize)) ++changedWhileShown;
    if (e->type() == QEvent::Hide && onHidden) onHidden(capture);
    return false;
  }
};

TEST(ScreenPlacement, TheCaptureWindowLeavesTheProgressWindowReadable) {
  ASSERT_EQ(QGuiApplication::screens().size(), 2);
  testsupport::TempFolder tmp;
  const QString root = tmp.path() + "/Archiv/", app = tmp.path() + "/Programm/", video = tmp.path() + "/Video/";
  for (const QString& d : {root + "Archive_0001", app, video + "encoder"}) QDir().mkpath(d);
  QByteArray list;
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(videotest::framePicture(800, 600, i).save(root + QString("Archive_0001/Bild %1.jpg").arg(i + 1), "JPG"));
    list += QString("Bild %1.jpg | Nr. %1\r\n").arg(i + 1).toUtf8();
  }
  ASSERT_TRUE(videotest::writeFile(root + "Archive_0001/Pictures.ini", list));
  ASSERT_TRUE(videotest::writeFile(app + "Effects.ini", "2000;0;8;4;0\r\n"));
  kalvora::ScriptedPrompter prompter;
  kalvora::PrompterScope scope(prompter);
  TCaptureForm::PictureFactory = [](QWidget* parent) { return new videotest::EveryPercent(parent); };
  QTimer hintCloser;
  hintCloser.setInterval(20);
  QObject::connect(&hintCloser, &QTimer::timeout, [] {
    if (auto* h = qobject_cast<TAnweisungForm*>(QApplication::activeModalWidget())) h->SetModalResult(1);
  });
  hintCloser.start();

  struct Kind {
    bool pal;
    QSize frame;
  };
  const Kind kinds[] = {{true, QSize(576, 432)}, {false, QSize(480, 360)}};
  for (QScreen* screen : QGuiApplication::screens()) {
    for (const bool maximized : {true, false}) {
      for (const Kind& k : kinds) {
        SCOPED_TRACE(QString("%1x%2 %3 %4").arg(screen->size().width()).arg(screen->size().height())
                         .arg(maximized ? "maximized" : "720x520").arg(k.pal ? "PAL" : "NTSC").toStdString());
        TDVDForm form;
        form.TakeFromMainWindow = false;
        form.EncoderPresent = false;
        form.Frames.TransitionsOff = false;
        form.Run.AppDir = app;
        form.Run.EncoderFolder = video + "encoder/";
        form.Run.VideoFolder = video;
        form.Run.ArchiveRoot = root;
        form.Run.ArchiveFolder = "Archive_0001";
        form.Run.DiashowTitle = "Strand";
        form.Run.SecondsPerPicture = "1";
        form.Mode = "SVCD";
        form.HighQuality = true;
        form.Pal = k.pal;
        form.setScreen(screen);
        form.setGeometry(QRect(screen->availableGeometry().topLeft() + QPoint(0, 30), QSize(720, 520)));
        if (maximized) {
          form.showMaximized();
        } else {
          form.showNormal();
        }
        KV_WAIT_FOR(form.isVisible() && form.screen() == screen, 10000);
        int seen = 0;
        CaptureWatch watch;
        watch.onHidden = [&](TCaptureForm* capture) {
          ++seen;
          const QRect r = capture->frameGeometry();
          EXPECT_EQ(r.size(), k.frame);
          EXPECT_TRUE(screen->availableGeometry().contains(r)) << r.x() << "," << r.y();
          for (QWidget* w : std::initializer_list<QWidget*>{form.StepLabel, form.ProgressBar1, form.PercentLabel,
                                                            form.ArbeiteLabel, form.VideoBitBtn, form.CloseBitBtn,
                                                            form.AbortBitBtn})
            EXPECT_FALSE(r.intersects(globalRect(w))) << w->objectName().toStdString() << " under " << r.x() << ","
                                                      << r.y();
          const QRect text = globalRect(form.Memo1);
          // Its lines ("Calculate slides: Picture 2 of 3") start at the left and fit in 400 pixels.
          EXPECT_FALSE(r.intersects(QRect(text.topLeft(), QSize(400, text.height()))))
              << "the text panel's left part under " << r.x() << "," << r.y();
        };
        form.MakeVideo();
        EXPECT_FALSE(form.Failed());
        EXPECT_EQ(seen, 3);
        EXPECT_EQ(watch.changedWhileShown, 0);
        form.CloseBitBtn->click();
      }
    }
  }
  TCaptureForm::PictureFactory = nullptr;
}

}  // namespace

int main(int argc, char** argv) {
  // Two screens, 1280 x 900 and 1024 x 768, side by side.
  QTemporaryDir config;
  const QString file = config.filePath("screens.json");
  videotest::writeFile(file, R"({"windowFrameMargins": true, "screens": [
    {"name": "Wide", "x": 0, "y": 0, "width": 1280, "height": 900, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1},
    {"name": "Small", "x": 1280, "y": 0, "width": 1024, "height": 768, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})");
  const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
  if (platform.isEmpty() || platform == "offscreen") qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + file.toUtf8());
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
