// The products of the production window's own run, reduced to digests: a PAL VCD and an NTSC
// SVCD with transitions, and an AVI, each with music (an MP3 and a WAV), every video frame as
// ffmpeg decodes it and the decoded sound. With KV_PRODUCTS_OUT set the digests are written there,
// so two builds can be compared product by product.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTimer>

#include "OutsideTool.h"
#include "Prompter.h"
#include "ScriptedPrompter.h"
#include "TestSupport.h"
#include "VideoTestUtil.h"
#include "fAnweisung.h"
#include "fDVD.h"

namespace {

// ffmpeg's output for the file with these arguments before the output ("-" after them).
QByteArray Ffmpeg(const QString& file, const QStringList& args) {
  QProcess ff;
  ff.start("ffmpeg", QStringList{"-v", "error", "-i", file} + args + QStringList{"-"});
  EXPECT_TRUE(ff.waitForFinished(300000)) << file.toStdString();
  EXPECT_EQ(ff.exitCode(), 0) << ff.readAllStandardError().toStdString();
  return ff.readAllStandardOutput();
}

TEST(ProductDigests, VcdSvcdAndAviWithTransitionsAndMusic) {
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
  form->Frames.TessaroImage = videotest::framePicture(400, 300, 7);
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
    const QByteArray frames = Ffmpeg(file, {"-map", "0:v", "-f", "framemd5"});
    const QByteArray sound = Ffmpeg(file, {"-map", "0:a", "-f", "md5"});
    // The three pictures and the closing slide at least (an AVI frame lasts as long as its picture).
    int frameLines = 0;
    for (const QByteArray& line : frames.split('\n')) frameLines += !line.isEmpty() && !line.startsWith('#');
    EXPECT_GE(frameLines, 4);
    EXPECT_TRUE(sound.startsWith("MD5=")) << sound.toStdString();
    if (!out.isEmpty()) {
      QDir().mkpath(out);
      ASSERT_TRUE(videotest::writeFile(out + "/" + k.name + ".framemd5", frames));
      ASSERT_TRUE(videotest::writeFile(out + "/" + k.name + ".audio.md5", sound));
    }
    QFile::remove(file);
  }
  kalvora::SetPrompter(nullptr);
}

}  // namespace
