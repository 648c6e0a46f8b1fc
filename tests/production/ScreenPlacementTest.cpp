// The production window and its capture window on a real X server of the screen size a user has
// (1024 x 768 or 1280 x 900, the server's command line): for the window filling the screen, at
// 720 x 520 and small at the top left, every capture window of a PAL and an NTSC VCD and SVCD
// run has the video's display shape, stays on the screen, leaves the status line, the bar, the
// percentage, the working label and the buttons in sight, goes wholly beside a small window, and
// keeps every line of the log readable: the log's text keeps clear of it, wrapped, its newest
// line in sight, and takes its whole panel again afterwards. Each is placed and sized before the
// window system shows it (a window moved once shown shows what lay there).
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QScreen>
#include <QProgressBar>
#include <QScrollBar>
#include <QTimer>
#include <QWindow>
#include <string>

#include "EveryPercent.h"
#include "ScriptedPrompter.h"
#include "TestSupport.h"
#include "VideoTestUtil.h"
#include "XServer.h"
#include "fAnweisung.h"
#include "fCapture.h"
#include "fDVD.h"

namespace {

QRect globalRect(const QWidget* w) { return QRect(w->mapToGlobal(QPoint(0, 0)), w->size()); }

// The rows and columns of area (global) that the window paints in its bare background colour
// alone, outside the rectangles left out; empty when there is none.
std::string BareLines(QWidget& window, const QRect& area, const QList<QRect>& leftOut) {
  const QImage shown = window.grab(QRect(window.mapFromGlobal(area.topLeft()), area.size())).toImage();
  const QRgb bare = window.palette().color(QPalette::Window).rgb();
  const auto counted = [&](int x, int y) {
    for (const QRect& r : leftOut)
      if (r.contains(area.topLeft() + QPoint(x, y))) return false;
    return true;
  };
  std::string found;
  for (const bool columns : {true, false}) {
    const int lines = columns ? shown.width() : shown.height(), along = columns ? shown.height() : shown.width();
    int first = -1, count = 0;
    for (int a = 0; a < lines; ++a) {
      int seen = 0, bareSeen = 0;
      for (int b = 0; b < along; ++b) {
        const int x = columns ? a : b, y = columns ? b : a;
        if (!counted(x, y)) continue;
        ++seen;
        bareSeen += shown.pixel(x, y) == bare;
      }
      if (seen >= 10 && bareSeen == seen) {
        if (first < 0) first = a;
        ++count;
      }
    }
    if (count > 0)
      found += std::to_string(count) + (columns ? " columns from x=" : " rows from y=") +
               std::to_string((columns ? area.left() : area.top()) + first) + " ";
  }
  return found;
}

// Sees each capture window: where it is when hidden, and whether it moved or changed its size
// after the window system had shown it.
class CaptureWatch : public QObject {
 public:
  CaptureWatch() { qApp->installEventFilter(this); }
  ~CaptureWatch() override { qApp->removeEventFilter(this); }
  std::function<void(TCaptureForm*)> onShown, onHidden;
  int changedWhileShown = 0;

 protected:
  bool eventFilter(QObject* o, QEvent* e) override {
    auto* capture = qobject_cast<TCaptureForm*>(o);
    if (!capture) return false;
    const bool shown = capture->windowHandle() && capture->windowHandle()->isVisible();
    if (shown && (e->type() == QEvent::Move || e->type() == QEvent::Resize)) ++changedWhileShown;
    if (e->type() == QEvent::Show && onShown) onShown(capture);
    if (e->type() == QEvent::Hide && onHidden) onHidden(capture);
    return false;
  }
};

TEST(ScreenPlacement, TheCaptureWindowLeavesTheProductionWindowReadable) {
  QScreen* screen = QGuiApplication::primaryScreen();
  const QSize size = testsupport::XScreenSize();
  ASSERT_EQ(screen->geometry(), QRect(QPoint(0, 0), size));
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
    const char* mode;
    bool pal;
    QSize shown;  // the frame in the video's 4:3 shape, within the stored frame's room (by hand)
  };
  // SVCD 576 x 480 and 480 x 480, VCD 352 x 288 and 352 x 240 (pixels narrower than shown: the
  // window is as high as the frame and narrower, 352 * 10 / 11).
  const Kind kinds[] = {{"SVCD", true, QSize(576, 432)},
                        {"SVCD", false, QSize(480, 360)},
                        {"VCD", true, QSize(352, 264)},
                        {"VCD", false, QSize(320, 240)}};
  struct Window {
    const char* what;
    QRect place;
    bool beside;  // the capture window goes wholly beside it
  };
  const Window windows[] = {{"filling the screen", QRect(QPoint(0, 0), size), false},
                            {"720x520", QRect(0, 30, 720, 520), false},
                            {"400x300", QRect(10, 10, 400, 300), true}};
  for (const Window& w : windows) {
    for (const Kind& k : kinds) {
      SCOPED_TRACE(QString("%1x%2, window %3, %4 %5").arg(size.width()).arg(size.height()).arg(w.what)
                       .arg(k.mode).arg(k.pal ? "PAL" : "NTSC").toStdString());
      TDVDForm form;
      SlideshowRun run = videotest::slideshowRun(app, video + "encoder/", video, root, "Strand");
      run.transitionsOff = false;
      run.secondsPerPicture = "1";
      form.Mode = k.mode;
      form.HighQuality = true;
      form.Pal = k.pal;
      form.setWindowState(Qt::WindowNoState);
      form.setGeometry(w.place);
      form.show();
      KV_WAIT_FOR(form.isVisible() && form.windowHandle()->isExposed() && form.geometry() == w.place, 10000);
      // The log's room: its text and the scroll bars it shows as its lines grow.
      const auto logRoom = [&form] {
        const QScrollBar* v = form.Memo1->verticalScrollBar();
        const QScrollBar* h = form.Memo1->horizontalScrollBar();
        return form.Memo1->viewport()->size() + QSize(v->isVisible() ? v->width() : 0, h->isVisible() ? h->height() : 0);
      };
      const QSize fullLog = logRoom();
      // The log's whole panel as the run lays it out, before the first capture window.
      QRect panel;
      int seen = 0;
      bool captured = false;
      QObject::connect(form.ProgressBar1, &QProgressBar::valueChanged, &form, [&] {
        if (captured) return;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        panel = globalRect(form.Memo1);
      });
      CaptureWatch watch;
      // A long run's log: more lines than the panel shows, so its scroll bar is there.
      watch.onShown = [&](TCaptureForm*) {
        captured = true;
        for (int i = 0; form.Memo1->verticalScrollBar()->maximum() == 0 && i < 200; ++i)
          form.Memo1->appendPlainText(QString("Zeile %1").arg(i));
      };
      watch.onHidden = [&](TCaptureForm* capture) {
        ++seen;
        const QRect r = capture->frameGeometry();
        EXPECT_EQ(r.size(), k.shown);
        EXPECT_TRUE(screen->geometry().contains(r)) << r.x() << "," << r.y();
        for (QWidget* c : std::initializer_list<QWidget*>{form.StepLabel, form.ProgressBar1, form.PercentLabel,
                                                          form.ArbeiteLabel, form.VideoBitBtn, form.CloseBitBtn,
                                                          form.AbortBitBtn})
          EXPECT_FALSE(r.intersects(globalRect(c))) << c->objectName().toStdString() << " under " << r.x() << ","
                                                    << r.y();
        if (w.beside) {
          EXPECT_FALSE(r.intersects(form.frameGeometry())) << r.x() << "," << r.y();
        }
        // Every line of the log in sight: its text is clear of the window, wraps within what is
        // left (nothing to scroll sideways) and shows the newest line.
        QWidget* text = form.Memo1->viewport();
        const QRect textRect = globalRect(text);
        EXPECT_FALSE(r.intersects(textRect)) << "the log's text under " << r.x() << "," << r.y() << " ("
                                             << textRect.x() << "," << textRect.y() << " " << textRect.width()
                                             << "x" << textRect.height() << ")";
        EXPECT_GE(text->width(), 200);
        EXPECT_GE(text->height(), 3 * form.Memo1->fontMetrics().lineSpacing());
        EXPECT_EQ(form.Memo1->horizontalScrollBar()->maximum(), 0);
        EXPECT_EQ(form.Memo1->verticalScrollBar()->value(), form.Memo1->verticalScrollBar()->maximum());
        // The scroll bar goes with the text, beside the window, not under it.
        const QScrollBar* bar = form.Memo1->verticalScrollBar();
        EXPECT_TRUE(bar->isVisible());
        EXPECT_FALSE(r.intersects(globalRect(bar))) << "the scroll bar under " << r.x() << "," << r.y();
        // What the window leaves of the panel is the log's: no row or column of it shows the
        // window's bare background.
        EXPECT_EQ(BareLines(form, panel.marginsRemoved(QMargins(3, 3, 3, 3)), {r, globalRect(bar)}), "");
      };
      form.MakeVideo(run);
      EXPECT_FALSE(form.Failed());
      EXPECT_EQ(seen, 3);
      EXPECT_EQ(watch.changedWhileShown, 0);
      // The capture windows gone, the log has its whole panel again.
      EXPECT_EQ(logRoom(), fullLog);
      QFile::remove(form.ResultFile());  // the next kind asks no question about it
      form.CloseBitBtn->click();
    }
  }
  TCaptureForm::PictureFactory = nullptr;
}

}  // namespace
