// The products of the production window's own run against their recorded digests: a PAL VCD and
// an NTSC SVCD with transitions, and an AVI, each with music (an MP3 and a WAV); every video frame
// as ffmpeg decodes it and the decoded sound must be as recorded in products/. A change that is
// meant to change a product records them anew: run with KV_PRODUCTS_OUT set to a folder and copy
// its files into products/ (the "#software" line, ffmpeg's own version, is left out).
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTimer>

#include "LimitedChild.h"
#include "OutsideTool.h"
#include "Prompter.h"
#include "ScriptedPrompter.h"
#include "TestSupport.h"
#include "VideoTestUtil.h"
#include "fAnweisung.h"
#include "fDVD.h"

namespace {

// What ffmpeg makes of the file with these arguments before the output file; "#software" lines
// (ffmpeg's version) left out.
QByteArray Ffmpeg(const QString& file, const QStringList& args, const QString& out) {
  const testsupport::ChildRun r =
      testsupport::RunChild(QStandardPaths::findExecutable("ffmpeg"), QStringList{"-v", "error", "-y", "-i", file} + args + QStringList{out}, {}, 0, 300);
  EXPECT_TRUE(r.exited && r.exitCode == 0) << file.toStdString() << ": " << r.log.toStdString();
  QByteArray kept;
  for (const QByteArray& line : testsupport::readBytes(out).split('\n'))
    if (!line.startsWith("#software")) kept += line + '\n';
  return kept.trimmed() + '\n';
}

// The first line where the two differ, with both; empty when they agree.
std::string FirstDifference(const QByteArray& made, const QByteArray& recorded) {
  const QList<QByteArray> a = made.split('\n'), b = recorded.split('\n');
  for (qsizetype i = 0; i < std::max(a.size(), b.size()); ++i) {
    const QByteArray x = i < a.size() ? a[i] : "(none)", y = i < b.size() ? b[i] : "(none)";
    if (x != y) return "line " + std::to_string(i + 1) + ": made " + x.toStdString() + ", recorded " + y.toStdString();
  }
  return {};
}

TEST(KnownProducts, EachVideoIsFrameForFrameAndInSoundAsRecorded) {
  KV_NEED_TOOL("ffmpeg");
  const QString mp3 = KALVORA_TEST_MP3;
  ASSERT_FALSE(mp3.isEmpty()) << "lame and ffmpeg are needed to make the test music";
  testsupport::TempFolder tmp;
  const QString root = tmp.path() + "/Kalvora/", video = tmp.path() + "/Video/", enc = video + "encoder/",
                app = tmp.path() + "/app/";
  for (const QString& d : {root + "Archive_0001", enc, app}) QDir().mkpath(d);
  QByteArray list;
  const QSize sizes[] = {{800, 600}, {600, 800}, {1000, 500}};
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(videotest::framePicture(sizes[i].width(), sizes[i].height(), i)
                    .save(root + QString("Archive_0001/Bild %1.jpg").arg(i + 1), "JPG", 90));
    list += QString::fromUtf8("Bild %1.jpg | Überschrift %1\r\n").arg(i + 1).toUtf8();
  }
  ASSERT_TRUE(videotest::writeFile(root + "Archive_0001/Pictures.ini", list));
  ASSERT_TRUE(QFile::copy(QString(KALVORA_SOURCE_DIR) + "/data/Effects.ini", app + "Effects.ini"));
  ASSERT_TRUE(videotest::writeFile(app + "empty.wav", videotest::waveBytes(1.0)));
  ASSERT_TRUE(QFile::copy(mp3, tmp.path() + "/eins.mp3"));
  ASSERT_TRUE(videotest::writeFile(tmp.path() + "/zwei.wav", videotest::waveBytes(4.0)));

  kalvora::ScriptedPrompter prompter;
  kalvora::SetPrompter(&prompter);
  QTimer hintCloser;
  hintCloser.setInterval(20);
  QObject::connect(&hintCloser, &QTimer::timeout, [] {
    if (auto* h = qobject_cast<TAnweisungForm*>(QApplication::activeModalWidget())) h->SetModalResult(1);
  });
  hintCloser.start();

  auto form = std::make_unique<TDVDForm>();
  SlideshowRun run = videotest::slideshowRun(app, enc, video, root, "Digest");
  run.secondsPerPicture = "1";
  run.audioFiles = {tmp.path() + "/eins.mp3", tmp.path() + "/zwei.wav"};
  run.transitionsOff = false;
  ASSERT_TRUE(videotest::closingPicture(app, true, videotest::framePicture(400, 300, 7)));
  struct Kind {
    const char* name;
    bool pal;
    const char* mode;
    bool hq;
  };
  const Kind kinds[] = {{"pal_vcd", true, "VCD", true}, {"ntsc_svcd", false, "SVCD", true}, {"pal_vcd_avi", true, "VCD", false}};
  const QString out = qEnvironmentVariable("KV_PRODUCTS_OUT");
  for (const Kind& k : kinds) {
    SCOPED_TRACE(k.name);
    form->Pal = k.pal;
    form->Mode = k.mode;
    form->HighQuality = k.hq;
    form->MakeVideo(run);
    ASSERT_FALSE(form->Failed()) << testsupport::readBytes(form->LogFile()).toStdString();
    const QString file = form->ResultFile();
    const QByteArray frames = Ffmpeg(file, {"-map", "0:v", "-f", "framemd5"}, tmp.path() + "/frames.md5");
    const QByteArray sound = Ffmpeg(file, {"-map", "0:a", "-f", "md5"}, tmp.path() + "/sound.md5");
    if (!out.isEmpty()) {
      QDir().mkpath(out);
      ASSERT_TRUE(videotest::writeFile(out + "/" + k.name + ".framemd5", frames));
      ASSERT_TRUE(videotest::writeFile(out + "/" + k.name + ".audio.md5", sound));
    }
    const QString recorded = QString(KALVORA_SOURCE_DIR) + "/tests/production/products/" + k.name;
    EXPECT_EQ(FirstDifference(frames, testsupport::readBytes(recorded + ".framemd5")), "");
    EXPECT_EQ(FirstDifference(sound, testsupport::readBytes(recorded + ".audio.md5")), "");
    QFile::remove(file);
  }
  kalvora::SetPrompter(nullptr);
}

}  // namespace
