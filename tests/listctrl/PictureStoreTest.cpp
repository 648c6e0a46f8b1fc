/*
 * Tests GIF frame scanning, the loading and animation of THTMLPicture, lookup in
 * THTMLPictureCache, and TPictureStore's named items. Most test data comes from lctest::MakeGif
 * and MakePng, so frame colours, delays and control-block bytes are known exactly. Some tests run
 * ImageMagick's convert and identify and compare against what those tools report, and one uses
 * Qt's own GIF reader as the reference. Animation is driven by calling Step once per tick and
 * watching which calls report a frame change.
 */
#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QImageReader>

#include "BoundedRead.h"
#include "CountingStream.h"
#include "GifScan.h"
#include "LimitedChild.h"
#include "ListCtrlTestUtil.h"
#include "OutsideTool.h"
#include "PictureStore.h"
#include "TestSupport.h"

using namespace kalvora;

namespace {

// Every MakeGif frame is filled with one colour, so a single pixel of the current image tells
// which frame is shown.
QColor PixelOf(const THTMLPicture& p) { return p.Image().pixelColor(1, 1); }

TEST(GifScan, FindsFramesDelaysAndScreen) {
  const QByteArray gif = lctest::MakeGif(5, 4, {1, 2, 3}, 10);
  const auto frames = gifscan::ScanFrames(gif);
  ASSERT_EQ(frames.size(), 3u);
  for (const auto& f : frames) {
    EXPECT_EQ(f.delay, 10);
    EXPECT_EQ(f.width, 5);
    EXPECT_EQ(f.height, 4);
    // The default packed byte 0x04 gives disposal (0x04 >> 2) & 7 = 1.
    EXPECT_EQ(f.disposal, 1);
  }
  int w = 0, h = 0;
  gifscan::ScreenSize(gif, w, h);
  EXPECT_EQ(w, 5);
  EXPECT_EQ(h, 4);
  // Four bytes are too short to hold even the header, so no frame is reported.
  EXPECT_TRUE(gifscan::ScanFrames(QByteArray("GIF8")).empty());
  // Bytes that do not begin as a GIF file yield no frames, even though they hold a control block
  // followed by a descriptor marker.
  EXPECT_TRUE(gifscan::ScanFrames(QByteArray("\x21\xF9\x04\x00\x0A\x00\x00\x00\x2C\x00\x00", 11)).empty());
}

// A file cut anywhere gives the frames whose marker lies wholly inside it, with the facts that
// lie inside it (0 for a descriptor field cut off), and the screen size once its bytes are there.
TEST(GifScan, EveryTruncationIsSafe) {
  const QByteArray gif = lctest::MakeGif(6, 6, {1, 2, 3, 1}, 7);
  // The markers, found by a plain search: extension "!" $F9 4 with the descriptor's "," 8 on.
  std::vector<int> markers;
  // A graphic control extension is 8 bytes long (3 of header, packed, 2 of delay, index,
  // terminator), so a real frame's image descriptor separator sits at at + 8.
  for (qsizetype at = gif.indexOf("\x21\xF9\x04"); at >= 0; at = gif.indexOf("\x21\xF9\x04", at + 1))
    if (gif.at(at + 8) == 0x2C) markers.push_back(int(at));
  ASSERT_EQ(markers.size(), 4u);
  // Every prefix length is tried, from 0 bytes up to the whole file.
  for (int n = 0; n <= gif.size(); ++n) {
    SCOPED_TRACE(n);
    // A detached copy of exactly n bytes: reading past it is caught by the sanitizer build.
    const QByteArray part(gif.constData(), n);
    const auto frames = gifscan::ScanFrames(part);
    size_t whole = 0;
    // A frame counts once byte m + 9, just past the descriptor separator, is present. The width
    // bytes are m + 13 and 14, and the height bytes m + 15 and 16, which gives the bounds checked
    // below.
    for (int m : markers) whole += m + 9 < n;
    ASSERT_EQ(frames.size(), whole);
    for (size_t i = 0; i < frames.size(); ++i) {
      EXPECT_EQ(frames[i].markerPos, markers[i]);
      EXPECT_EQ(frames[i].delay, 7);
      EXPECT_EQ(frames[i].disposal, 1);
      EXPECT_EQ(frames[i].width, markers[i] + 14 < n ? 6 : 0);
      EXPECT_EQ(frames[i].height, markers[i] + 16 < n ? 6 : 0);
    }
    int w = 0, h = 0;
    gifscan::ScreenSize(part, w, h);
    // The logical screen width occupies bytes 6 and 7 and the height bytes 8 and 9, hence the 8-
    // and 10-byte thresholds.
    EXPECT_EQ(w, n >= 8 ? 6 : 0);
    EXPECT_EQ(h, n >= 10 ? 6 : 0);
    THTMLPicture pic;
    // A prefix may be rejected as a picture; the exception is ignored because only the load and
    // the twelve Steps on partial data are being exercised.
    try {
      pic.LoadFromData(part);
    } catch (const std::exception&) {
    }
    for (int i = 0; i < 12; ++i) pic.Step();
  }
}

// A frame's graphic control extension carries the transparency flag in bit 0 of its packed
// byte; bit 1 is the user-input flag and bits 2-4 the disposal method.
TEST(HTMLPicture, FrameTransparencyIsBitZeroOfThePackedByte) {
  // With bit 0 as the transparency flag and bits 2-4 as disposal, 0x09 (binary 1001) is
  // transparent with disposal 2. 0x02 sets only the user-input bit, giving disposal 0.
  struct Case { int packed; bool transparent; int disposal; } cases[] = {
      {0x04, false, 1}, {0x05, true, 1}, {0x06, false, 1}, {0x07, true, 1}, {0x09, true, 2}, {0x02, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.packed);
    THTMLPicture pic;
    pic.LoadFromData(lctest::MakeGif(4, 4, {1, 2}, 10, c.packed));
    ASSERT_EQ(pic.FrameCount(), 2);
    // FrameDelay(n) is called before the two flags are read; the flags are expected to be the same
    // for both frames.
    for (int n : {1, 2}) {
      EXPECT_EQ(pic.FrameDelay(n), 10);
      EXPECT_EQ(pic.FrameTransparent(), c.transparent);
      EXPECT_EQ(pic.FrameDisposal(), c.disposal);
    }
  }
}

// GIFs ImageMagick writes, the flag compared with whether identify finds a transparent colour.
TEST(HTMLPicture, FrameTransparencyOfImageMagickGifs) {
  KV_NEED_TOOL("convert");
  testsupport::TempFolder tmp;
  // The first image marks the drawn blue point transparent; the second is plain red, so identify
  // should report alpha only for the first.
  const QStringList makes[] = {
      {"-size", "4x4", "xc:red", "-fill", "blue", "-draw", "point 1,1", "-transparent", "blue"},
      {"-size", "4x4", "xc:red"},
  };
  for (const QStringList& make : makes) {
    SCOPED_TRACE(make.join(' ').toStdString());
    const QString file = tmp.file("made.gif");
    const testsupport::ChildRun convert = testsupport::RunChild("convert", make + QStringList{file});
    ASSERT_TRUE(convert.succeeded()) << convert.why();
    const testsupport::ChildRun identify = testsupport::RunChild("identify", {"-format", "%A", file});
    ASSERT_TRUE(identify.succeeded()) << identify.why();
    const QByteArray alpha = identify.output.trimmed();
    // identify's %A prints whether the image has an alpha channel; anything other than True or
    // False means the tool run itself is not as expected.
    ASSERT_TRUE(alpha == "True" || alpha == "False") << alpha.toStdString();
    THTMLPicture pic;
    pic.LoadFromData(testsupport::readBytes(file));
    ASSERT_EQ(pic.FrameCount(), 1);
    pic.FrameDelay(1);
    EXPECT_EQ(pic.FrameTransparent(), alpha == "True");
  }
}

// An animation as ImageMagick writes it: its loop block stands between the first frame's control
// block and its picture. Every frame counts, with the delays identify reads.
TEST(HTMLPicture, ImageMagickAnimationsHaveAllTheirFrames) {
  KV_NEED_TOOL("convert");
  testsupport::TempFolder tmp;
  const QString file = tmp.file("anim.gif");
  // Each -delay applies to the inputs after it, so the frames get 20, 35 and 50 hundredths; -loop
  // 0 writes the loop block the header comment mentions.
  const testsupport::ChildRun convert =
      testsupport::RunChild("convert", {"-loop", "0", "-delay", "20", "-size", "4x4", "xc:red", "-delay", "35",
                                        "xc:blue", "-delay", "50", "xc:lime", file});
  ASSERT_TRUE(convert.succeeded()) << convert.why();
  const testsupport::ChildRun identify = testsupport::RunChild("identify", {"-format", "%T\n", file});
  ASSERT_TRUE(identify.succeeded()) << identify.why();
  const QList<QByteArray> delays = identify.output.trimmed().split('\n');
  ASSERT_EQ(delays.size(), 3);
  THTMLPicture pic;
  pic.LoadFromData(testsupport::readBytes(file));
  ASSERT_EQ(pic.FrameCount(), 3);
  // FrameDelay numbers frames from 1, while identify's lines are indexed from 0.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(pic.FrameDelay(i + 1), delays[i].toInt()) << "frame " << i + 1;
}

// A control block followed at once by another one (an editor that left an empty frame's block
// behind) belongs to no picture: the frames and their delays are those Qt's own reader finds.
TEST(HTMLPicture, AControlBlockBeforeAnotherIsNoFrame) {
  QByteArray gif = lctest::MakeGif(4, 4, {1, 2}, 50);
  const qsizetype first = gif.indexOf("\x21\xF9\x04");
  ASSERT_GT(first, 0);
  // The inserted 8-byte block pushes the first picture's own control block forward by 8. Its delay
  // starts 4 bytes in, after the 3 header bytes and the packed byte, which is why the replace
  // lands at first + 8 + 4.
  gif.insert(first, QByteArray("\x21\xF9\x04\x04\x14\x00\x00\x00", 8));  // 20 hundredths
  gif.replace(first + 8 + 4, 2, QByteArray("\x23\x00", 2));              // the first picture's: 35

  QBuffer buffer(&gif);
  QImageReader qt(&buffer, "gif");
  std::vector<int> qtDelays;
  while (qt.canRead() && !qt.read().isNull()) qtDelays.push_back(qt.nextImageDelay() / 10);
  // Qt ignores the orphaned block's 20 and reports the shifted block's 35 for the first picture.
  ASSERT_EQ(qtDelays, (std::vector<int>{35, 50}));

  std::vector<int> scanned;
  for (const auto& f : gifscan::ScanFrames(gif)) scanned.push_back(f.delay);
  EXPECT_EQ(scanned, qtDelays);
  THTMLPicture pic;
  pic.LoadFromData(gif);
  ASSERT_EQ(pic.FrameCount(), int(qtDelays.size()));
  for (int n = 1; n <= pic.FrameCount(); ++n) EXPECT_EQ(pic.FrameDelay(n), qtDelays[size_t(n - 1)]) << "frame " << n;
}

TEST(HTMLPicture, ThreeFrameGifSetsFrameAndSteps) {
  THTMLPicture pic;
  pic.LoadFromData(lctest::MakeGif(4, 4, {1, 2, 3}, 10));
  EXPECT_EQ(pic.FrameCount(), 3);
  EXPECT_EQ(pic.Frame(), 1);
  EXPECT_EQ(PixelOf(pic), QColor(255, 0, 0));
  int changes = 0;
  // The counter is set up only after loading, so it counts only the explicit SetFrame below.
  pic.OnFrameChange = [&] { ++changes; };
  pic.SetFrame(2);
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(PixelOf(pic), QColor(0, 255, 0));
  // Going back to frame 1 restarts the animation from a known frame before the timed steps.
  pic.SetFrame(1);

  // 10 hundredths per frame: a change on every 100 ms tick from the second tick on.
  std::vector<bool> steps;
  std::vector<int> frames;
  for (int i = 0; i < 5; ++i) {
    steps.push_back(pic.Step());
    frames.push_back(pic.Frame());
  }
  EXPECT_EQ(steps, (std::vector<bool>{false, true, true, true, true}));
  EXPECT_EQ(frames, (std::vector<int>{1, 2, 3, 1, 2}));
  // Five ticks move through frames 2, 3, 1 and 2, so the green second frame is on show.
  EXPECT_EQ(PixelOf(pic), QColor(0, 255, 0));
}

TEST(HTMLPicture, SlowFramesWaitTheirDelay) {
  THTMLPicture pic;
  pic.LoadFromData(lctest::MakeGif(2, 2, {1, 2}, 30));
  std::vector<bool> steps;
  for (int i = 0; i < 8; ++i) steps.push_back(pic.Step());
  // At 30 hundredths and 100 ms ticks, the first change comes on the fourth tick and then every
  // third tick: ticks 4 and 7.
  EXPECT_EQ(steps, (std::vector<bool>{false, false, false, true, false, false, true, false}));
}

TEST(HTMLPicture, JpegThroughFileUrlNeverAnimates) {
  testsupport::TempFolder tmp;
  QImage img(8, 6, QImage::Format_RGB32);
  img.fill(Qt::blue);
  ASSERT_TRUE(img.save(tmp.file("a.jpg"), "JPEG"));
  THTMLPicture pic;
  // Loading synchronously means the picture is filled before LoadFromURL returns.
  pic.Asynchronous = false;
  pic.LoadFromURL("file://" + tmp.file("a.jpg"));
  EXPECT_FALSE(pic.Empty());
  EXPECT_EQ(pic.Width(), 8);
  EXPECT_EQ(pic.Height(), 6);
  // A JPEG reports -1 frames, unlike the frame counts of 1 or more given for GIFs above.
  EXPECT_EQ(pic.FrameCount(), -1);
  for (int i = 0; i < 5; ++i) EXPECT_FALSE(pic.Step());
  EXPECT_EQ(pic.URL(), "file://" + tmp.file("a.jpg"));
}

TEST(HTMLPicture, FileNameIsFoundWithoutCase) {
  testsupport::TempFolder tmp;
  // The file on disk is Thumb.PNG while the lookup below asks for thumb.png, so the name must be
  // matched without regard to case.
  ASSERT_TRUE(testsupport::writeBytes(tmp.file("Thumb.PNG"), lctest::MakePng(3, 3, Qt::red)));
  THTMLPicture pic;
  pic.LoadFromFile(tmp.file("thumb.png"));
  EXPECT_FALSE(pic.Empty());
  EXPECT_EQ(pic.Width(), 3);
}

TEST(HTMLPicture, FailuresAndTheirMessages) {
  testsupport::TempFolder tmp;
  THTMLPicture pic;
  // LoadFromFile reports no errors. Each failing case below (missing file, unreadable content, a
  // device, a folder) just leaves the picture empty.
  pic.LoadFromFile(tmp.file("missing.png"));  // swallowed
  EXPECT_TRUE(pic.Empty());
  ASSERT_TRUE(testsupport::writeBytes(tmp.file("bad.png"), QByteArray("not a picture at all")));
  pic.LoadFromFile(tmp.file("bad.png"));
  EXPECT_TRUE(pic.Empty());
  pic.LoadFromFile("/dev/zero");  // no regular file: not read at all
  EXPECT_TRUE(pic.Empty());
  pic.LoadFromFile(tmp.path());
  EXPECT_TRUE(pic.Empty());
  EXPECT_FALSE(pic.HasImage());

  try {
    pic.LoadFromData(QByteArray("garbage garbage garbage"));
    FAIL() << "no exception";
  } catch (const std::runtime_error& e) {
    // LoadFromData does throw, and the message text is checked exactly.
    EXPECT_STREQ(e.what(), "Could not load image. Invalid format");
  }
  try {
    pic.LoadFromData(QByteArray());
    FAIL() << "no exception";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "Empty image stream created");
  }
  // A PNG cut short is recognised but cannot be decoded.
  const QByteArray png = lctest::MakePng(40, 40, Qt::green);
  // The first 60 bytes hold the PNG signature and header, but not enough to decode the pixels.
  EXPECT_THROW(pic.LoadFromData(png.left(60)), std::runtime_error);
}

// A stream is read like a picture file: up to the picture cap and no further.
TEST(HTMLPicture, AStreamPastThePictureCapIsNotReadOn) {
  THTMLPicture pic;
  // The stream offers 64 MiB (64 << 20 bytes) beyond the picture cap; the load must fail and stop
  // within 64 KiB past the cap.
  testsupport::CountingStream stream(kalvora::kPictureFileLimit + (qint64(64) << 20));
  EXPECT_THROW(pic.LoadFromStream(stream), std::runtime_error);
  EXPECT_LE(stream.given(), kalvora::kPictureFileLimit + 65536);
  QByteArray png = lctest::MakePng(40, 30, Qt::green);
  QBuffer buffer(&png);
  ASSERT_TRUE(buffer.open(QIODevice::ReadOnly));
  // The same LoadFromStream then loads a small PNG from an ordinary buffer.
  pic.LoadFromStream(buffer);
  EXPECT_EQ(pic.Width(), 40);
}

TEST(HTMLPicture, NetworkSourcesStayEmpty) {
  THTMLPicture pic;
  pic.Asynchronous = false;
  // An http URL is not fetched: the picture stays empty but keeps the URL both as its source and
  // as its download address.
  pic.LoadFromURL("http://example.invalid/a.png");
  EXPECT_TRUE(pic.Empty());
  EXPECT_EQ(pic.URL(), "http://example.invalid/a.png");
  EXPECT_EQ(pic.DownloadURL(), "http://example.invalid/a.png");
}

TEST(HTMLPicture, StreamsRoundTripAndAssignCopies) {
  const QByteArray gif = lctest::MakeGif(3, 3, {2, 3}, 5);
  THTMLPicture a;
  QBuffer in;
  in.setData(gif);
  in.open(QIODevice::ReadOnly);
  int changes = 0;
  a.OnChange = [&] { ++changes; };
  a.LoadFromStream(in);
  // OnChange fires exactly once for one load.
  EXPECT_EQ(changes, 1);
  QBuffer out;
  out.open(QIODevice::WriteOnly);
  a.SaveToStream(out);
  // SaveToStream writes back the bytes that were loaded, unchanged.
  EXPECT_EQ(out.data(), gif);
  THTMLPicture b;
  b.Assign(&a);
  EXPECT_EQ(b.FrameCount(), 2);
  // MakeGif palette index 2 is green, so the copy shows the first frame of the source.
  EXPECT_EQ(b.Image().pixelColor(0, 0), QColor(0, 255, 0));
  b.Assign(nullptr);
  EXPECT_TRUE(b.Empty());
}

TEST(PictureCache, LookupIsExactWithCase) {
  testsupport::TempFolder tmp;
  ASSERT_TRUE(testsupport::writeBytes(tmp.file("p.png"), lctest::MakePng(2, 2, Qt::red)));
  THTMLPictureCache cache;
  THTMLPicture* p = cache.AddPicture();
  p->LoadFromURL("file://" + tmp.file("p.png"));
  EXPECT_EQ(cache.FindPicture("file://" + tmp.file("p.png")), p);
  EXPECT_EQ(cache.FindPicture("FILE://" + tmp.file("p.png")), nullptr);
  EXPECT_EQ(cache.Count(), 1);
}

TEST(PictureCache, TheFirstPictureOfEachUrlIsFoundAsItsUrlChanges) {
  testsupport::TempFolder tmp;
  ASSERT_TRUE(testsupport::writeBytes(tmp.file("a.png"), lctest::MakePng(2, 2, Qt::red)));
  ASSERT_TRUE(testsupport::writeBytes(tmp.file("b.png"), lctest::MakePng(3, 3, Qt::blue)));
  const QString a = "file://" + tmp.file("a.png"), b = "file://" + tmp.file("b.png");
  THTMLPictureCache cache;
  THTMLPicture* first = cache.AddPicture();
  THTMLPicture* second = cache.AddPicture();
  THTMLPicture* empty = cache.AddPicture();
  // Pictures with no source yet match the empty string, and the first of them in insertion order
  // is returned.
  EXPECT_EQ(cache.FindPicture(""), first);  // no source yet
  second->LoadFromURL(a);
  first->LoadFromURL(a);
  EXPECT_EQ(cache.FindPicture(a), first);  // the first in order, whatever loaded first
  EXPECT_EQ(cache.FindPicture(""), empty);
  first->LoadFromURL(b);
  // Once first moves to b, only second still has a, so second is found.
  EXPECT_EQ(cache.FindPicture(a), second);
  EXPECT_EQ(cache.FindPicture(b), first);
  second->LoadFromURL(b);
  // With both loaded pictures on b, nothing has a; an empty match for b still picks first because
  // it comes first in order.
  EXPECT_EQ(cache.FindPicture(a), nullptr);
  EXPECT_EQ(cache.FindPicture(b), first);
  cache.Clear();
  EXPECT_EQ(cache.FindPicture(b), nullptr);
  THTMLPicture* fresh = cache.AddPicture();
  // After Clear, a new picture is the only one without a source.
  EXPECT_EQ(cache.FindPicture(""), fresh);
}

TEST(PictureCache, PreparedPicturesAreWhatTheListWouldLoad) {
  testsupport::TempFolder tmp;
  QImage img(9, 7, QImage::Format_RGB32);
  img.fill(QColor(10, 200, 30));
  // Characters the item mark-up escapes: the list must look the picture up under the same source.
  const QString path = tmp.file("a&b|<c>.jpg");
  ASSERT_TRUE(img.save(path, "JPEG"));
  // Prepare builds the picture outside any cache; its url, empty flag and image must equal those
  // of a plain LoadFromURL.
  const auto prepared = THTMLPicture::Prepare("file://" + path);
  ASSERT_TRUE(prepared.has_value());
  THTMLPicture loaded;
  loaded.LoadFromURL("file://" + path);
  EXPECT_EQ(prepared->url, loaded.URL());
  EXPECT_FALSE(prepared->empty);
  EXPECT_EQ(prepared->image, loaded.Image());

  struct Case {
    const char* file;
    QByteArray bytes;
    bool prepared;
    bool empty;
  };
  const Case cases[] = {
      {"gone.jpg", QByteArray(), true, true},                           // as the list: empty
      {"broken.jpg", QByteArray("\xFF\xD8 nothing else"), true, true},  // as the list: empty
      {"anim.gif", lctest::MakeGif(4, 4, {1, 2}, 10), false, false},    // frames read as shown
  };
  for (const Case& c : cases) {
    if (!c.bytes.isEmpty()) {
      ASSERT_TRUE(testsupport::writeBytes(tmp.file(c.file), c.bytes));
    }
    const auto p = THTMLPicture::Prepare("file://" + tmp.file(c.file));
    ASSERT_EQ(p.has_value(), c.prepared) << c.file;
    if (p) {
      EXPECT_EQ(p->empty, c.empty) << c.file;
    }
  }
  EXPECT_FALSE(THTMLPicture::Prepare("res://logo").has_value());
  EXPECT_FALSE(THTMLPicture::Prepare("http://example.org/a.jpg").has_value());

  THTMLPictureCache cache;
  THTMLPicture* here = cache.AddPrepared(*prepared);
  EXPECT_EQ(cache.FindPicture("file://" + path), here);
  EXPECT_EQ(here->Image(), loaded.Image());
  // Adding the same prepared picture again returns the entry already there rather than a second
  // one.
  EXPECT_EQ(cache.AddPrepared(*prepared), here);  // never twice
  EXPECT_EQ(cache.Count(), 1);
}

TEST(PictureStore, FindsNamesWithoutCase) {
  TPictureStore store;
  TPictureItem* a = store.Items().Add();
  a->Name = "Logo";
  a->Picture().LoadFromData(lctest::MakePng(2, 2, Qt::red));
  TPictureItem* b = store.Items().Add();
  b->Name = "logo";
  // Names match without case, and the earlier item Logo wins over the later logo.
  EXPECT_EQ(store.FindPicture("LOGO"), &a->Picture());
  EXPECT_EQ(store.FindPicture("nothing"), nullptr);
  TPictureItem* c = store.Items().Add();
  // Assign copies both the name and the loaded picture.
  c->Assign(*a);
  EXPECT_EQ(c->Name, "Logo");
  EXPECT_EQ(c->Picture().Width(), 2);
}

TEST(PictureStore, AnimateStepsAnimatedItems) {
  TPictureStore store;
  store.Items().Add()->Picture().LoadFromData(lctest::MakeGif(2, 2, {1, 2}, 10));
  store.Items().Add()->Picture().LoadFromData(lctest::MakePng(2, 2, Qt::red));
  // As with Step, the first tick changes no frame; the second advances the GIF, so Animate reports
  // a change. The PNG item has nothing to animate.
  EXPECT_FALSE(store.Items().Animate());
  EXPECT_TRUE(store.Items().Animate());
}

}  // namespace
