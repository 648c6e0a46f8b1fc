// The production run end to end, offscreen: five pictures with captions and a real MP3 into a
// VCD/SVCD MPEG or an AVI, read back by ffprobe; abort in each phase; the run's own files only;
// the display shape, the question before an existing video is replaced, where the capture
// window goes.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QMap>
#include <QSet>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <sys/stat.h>

#include "AsUser.h"
#include "EveryPercent.h"
#include "IniFile.h"
#include "LameOnPath.h"
#include "LimitedChild.h"
#include "Language.h"
#include "MpegEncoder.h"
#include "Prompter.h"
#include "ScriptedPrompter.h"
#include "SmallDisk.h"
#include "TestSupport.h"
#include "VideoTestUtil.h"
#include "fAnweisung.h"
#include "fCapture.h"
#include "fDVD.h"

namespace {

QStringList readLog(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return {};
  return QString::fromUtf8(f.readAll()).split("\r\n", Qt::SkipEmptyParts);
}

// A click as the window system delivers it to the button's window (a window blocked by a modal
// one does not get it).
void clickAsUser(QPushButton* button) {
  QWidget* top = button->window();
  ASSERT_TRUE(top->windowHandle());
  QTest::mouseClick(top->windowHandle(), Qt::LeftButton, Qt::NoModifier, button->mapTo(top, button->rect().center()));
}

// Sees the capture windows of a run as they are shown and hidden.
class CaptureWatch : public QObject {
 public:
  CaptureWatch() { qApp->installEventFilter(this); }
  ~CaptureWatch() override { qApp->removeEventFilter(this); }
  std::function<void(TCaptureForm*, int)> onShown;   // with the number of the window, from 1
  std::function<void(TCaptureForm*)> onHidden;
  int shown = 0;

 protected:
  bool eventFilter(QObject* o, QEvent* e) override {
    auto* capture = qobject_cast<TCaptureForm*>(o);
    if (capture && e->type() == QEvent::Show && onShown) onShown(capture, ++shown);
    if (capture && e->type() == QEvent::Hide && onHidden) onHidden(capture);
    return false;
  }
};

// Sees each status line as the window paints it.
class StatusWatch : public QObject {
 public:
  StatusWatch(QLabel* line, std::function<void(const QString&)> seen) : line_(line), seen_(std::move(seen)) {
    line_->installEventFilter(this);
  }
  ~StatusWatch() override { line_->removeEventFilter(this); }

 protected:
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::Paint) seen_(line_->text());
    return false;
  }

 private:
  QLabel* line_;
  std::function<void(const QString&)> seen_;
};

class ProductionRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    base = tmp.path() + "/Mein \"Archiv\" mit Leer zeichen/";
    root = base + "Kalvora/";
    video = base + "DVD Diashow/";
    enc = video + "encoder/";
    app = base + "Pro gramm/";
    for (const QString& d : {root + "Archive_0001", enc, app, base + "Musik"}) QDir().mkpath(d);
    QByteArray list;
    const QSize sizes[] = {{1600, 1200}, {900, 1400}, {200, 100}, {1100, 1000}, {640, 640}};
    for (int i = 0; i < 5; ++i) {
      ASSERT_TRUE(videotest::framePicture(sizes[i].width(), sizes[i].height(), i)
                      .save(root + QString("Archive_0001/Bild %1.jpg").arg(i + 1), "JPG"));
      list += QString("Bild %1.jpg | Überschrift Nr. %1\r\n").arg(i + 1).toUtf8();
    }
    ASSERT_TRUE(videotest::writeFile(root + "Archive_0001/Pictures.ini", list));
    ASSERT_TRUE(videotest::writeFile(app + "Effects.ini", "2000;0;8;4;0\r\n"));
    ASSERT_TRUE(videotest::writeFile(app + "empty.wav", videotest::waveBytes(1.0)));
    // What the user keeps in the work folder stays and never gets into the video.
    ASSERT_TRUE(videotest::framePicture(352, 288, 9).save(enc + "Eigenes Bild.jpg"));
    ASSERT_TRUE(videotest::writeFile(enc + "Eigene Musik.mp3", "ID3"));
    const QString mp3 = KALVORA_TEST_MP3;
    ASSERT_FALSE(mp3.isEmpty()) << "lame and ffmpeg are needed to make the test music";
    music = base + "Musik/Titel eins.mp3";
    ASSERT_TRUE(QFile::copy(mp3, music));

    form = std::make_unique<TDVDForm>();
    run = videotest::slideshowRun(app, enc, video, root, QString::fromUtf8("Urlaub Köln 2004!"));
    run.audioFiles = {music};
    run.transitionsOff = false;
    // Each transition's capture window, when it has grabbed its frames and goes.
    transitionWatch.onHidden = [this](TCaptureForm* capture) {
      grabs += capture->FrameCount();
      ++transitions;
      if (onTransition) onTransition(transitions);
    };
    TCaptureForm::PictureFactory = [](QWidget* parent) { return new videotest::EveryPercent(parent); };
    // The closing hint windows are answered as a user would.
    hintCloser.setInterval(20);
    QObject::connect(&hintCloser, &QTimer::timeout, [this] {
      if (auto* h = qobject_cast<TAnweisungForm*>(QApplication::activeModalWidget())) {
        ++hints;
        hintTexts << h->MakeLabel->text() + "\n" + h->MakeSubLabel->text();
        h->SetModalResult(1);
      }
    });
    hintCloser.start();
    kalvora::SetPrompter(&prompter);
  }
  void TearDown() override {
    TCaptureForm::PictureFactory = nullptr;
    kalvora::SetPrompter(nullptr);
  }

  QStringList runFilesLeft() const {
    QStringList left = QDir(enc).entryList(QDir::Files);
    left.removeAll("Eigenes Bild.jpg");
    left.removeAll("Eigene Musik.mp3");
    return left;
  }
  void expectUserFilesKept() const {
    EXPECT_TRUE(QFileInfo::exists(enc + "Eigenes Bild.jpg"));
    EXPECT_TRUE(QFileInfo::exists(enc + "Eigene Musik.mp3"));
  }

  testsupport::TempFolder tmp;
  QString base, root, video, enc, app, music;
  std::unique_ptr<TDVDForm> form;
  SlideshowRun run;
  int grabs = 0, transitions = 0, hints = 0;
  QStringList hintTexts;
  std::function<void(int)> onTransition;
  CaptureWatch transitionWatch;
  QTimer hintCloser;
  kalvora::ScriptedPrompter prompter;
};

TEST_F(ProductionRunTest, ClearingTakesFrameNamesOfAnyLength) {
  const QStringList runFiles{"Test_0000.jpg", "Test_10000.jpg", "Test_123456.jpg", "inp10000_Key.jpg", "inp10000.bmp",
                             "inp10000001.jpg", "inp0001001.jpg"};
  for (const QString& f : runFiles) ASSERT_TRUE(videotest::writeFile(enc + f, "x"));
  ASSERT_TRUE(videotest::writeFile(enc + "Test_Urlaub.jpg", "x"));
  TDVDForm::ClearWorkFolder(enc);
  EXPECT_EQ(runFilesLeft(), QStringList{"Test_Urlaub.jpg"});
  expectUserFilesKept();
}

// The run reads the picture list as a list file: a pipe in its place is not waited on. In a
// child, which a read that waits would keep until its deadline.
TEST_F(ProductionRunTest, TheSlideCountWaitsOnNoPipeInPlaceOfThePictureList) {
  const QString list = root + "Archive_0001/Pictures.ini";
  ASSERT_TRUE(QFile::remove(list));
  ASSERT_EQ(::mkfifo(QFile::encodeName(list).constData(), 0600), 0);
  const testsupport::ChildRun child = testsupport::RunInChild(
      [&] {
        TPictureConverter conv;
        conv.ConvertPictures(run);
        return conv.PictureCount();
      },
      0, 30);
  ASSERT_TRUE(child.exited) << "child ended by signal " << child.signal << (child.killedAtDeadline ? " at its deadline" : "");
  EXPECT_EQ(child.exitCode, 0);
}

TEST_F(ProductionRunTest, PalVcdHighQualityIsAVcdProgramStream) {
  form->Mode = "VCD";
  form->HighQuality = true;
  form->MakeVideo(run);
  const QString out = video + "urlaub_koeln_2004__VCD.mpg";
  ASSERT_FALSE(form->Failed()) << readLog(form->LogFile()).join("\n").toStdString();
  ASSERT_TRUE(QFileInfo::exists(out));
  const QStringList log = readLog(form->LogFile());
  ASSERT_FALSE(log.isEmpty());
  EXPECT_EQ(log.first(), "BEGIN");
  EXPECT_TRUE(log.contains("MODE: PAL VCD"));
  EXPECT_TRUE(log.contains("START: AUDIO"));
  EXPECT_TRUE(log.contains("END"));
  EXPECT_EQ(transitions, 5);
  // Five pictures of 2 s and the closing slide of 4 s at 25 fps, plus every grabbed frame once.
  const int frames = 5 * 50 + 100 + grabs;
  const auto p = videotest::probe(out, "-count_packets");
  EXPECT_EQ(p["format"].toObject()["format_name"].toString(), "mpeg");
  const auto v = videotest::stream(p, "video");
  EXPECT_EQ(v["codec_name"].toString(), "mpeg1video");
  EXPECT_EQ(v["width"].toInt(), 352);
  EXPECT_EQ(v["height"].toInt(), 288);
  EXPECT_EQ(v["r_frame_rate"].toString(), "25/1");
  EXPECT_EQ(v["nb_read_packets"].toString().toInt(), frames);
  const auto a = videotest::stream(p, "audio");
  EXPECT_EQ(a["codec_name"].toString(), "mp2");
  EXPECT_EQ(a["sample_rate"].toString(), "44100");
  EXPECT_EQ(a["channels"].toInt(), 2);
  const double videoEnd = frames / 25.0;
  const double audioEnd = a["nb_read_packets"].toString().toInt() * 1152 / 44100.0;
  EXPECT_GE(audioEnd, videoEnd - 1e-6);
  EXPECT_LT(audioEnd, videoEnd + 1152 / 44100.0);
  EXPECT_TRUE(runFilesLeft().isEmpty()) << runFilesLeft().join(",").toStdString();
  expectUserFilesKept();
  EXPECT_TRUE(form->CloseBitBtn->isEnabled());
  EXPECT_TRUE(form->VideoBitBtn->isEnabled());
  EXPECT_EQ(form->ProgressBar1->value(), 100);
}

TEST_F(ProductionRunTest, PalSvcdNtscVcdAndThePlainAvi) {
  struct Case {
    const char* mode;
    bool pal, hq;
    const char* file;
    const char* codec;
    int w, h;
    const char* rate;
  };
  const Case cases[] = {
      {"SVCD", true, true, "urlaub_koeln_2004__SVCD.mpg", "mpeg2video", 480, 576, "25/1"},
      {"VCD", false, true, "urlaub_koeln_2004__VCD.mpg", "mpeg1video", 352, 240, "30000/1001"},
      {"VCD", true, false, "urlaub_koeln_2004__VCD.avi", "rawvideo", 352, 288, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.mode) + (c.pal ? " PAL" : " NTSC") + (c.hq ? " HQ" : " plain"));
    grabs = 0;
    form->Mode = c.mode;
    form->Pal = c.pal;
    form->HighQuality = c.hq;
    form->MakeVideo(run);
    ASSERT_FALSE(form->Failed()) << readLog(form->LogFile()).join("\n").toStdString();
    const auto p = videotest::probe(video + c.file, "-count_packets");
    const auto v = videotest::stream(p, "video");
    EXPECT_EQ(v["codec_name"].toString(), c.codec);
    EXPECT_EQ(v["width"].toInt(), c.w);
    EXPECT_EQ(v["height"].toInt(), c.h);
    if (c.rate) {
      EXPECT_EQ(v["r_frame_rate"].toString(), c.rate);
    }
    if (!c.pal) {
      // Each picture as long as in PAL: the 25 fps plan retimed to 29.97.
      const int64_t frames25 = 5 * 50 + 100 + grabs;
      EXPECT_EQ(v["nb_read_packets"].toString().toLongLong(), (frames25 * 30000 + 25 * 1001 - 1) / (25 * 1001));
    }
    if (!c.hq) {
      EXPECT_EQ(videotest::stream(p, "audio")["codec_name"].toString(), "pcm_s16le");
    }
    EXPECT_TRUE(readLog(form->LogFile()).contains("END"));
    EXPECT_TRUE(runFilesLeft().isEmpty()) << runFilesLeft().join(",").toStdString();
  }
  expectUserFilesKept();
}

TEST_F(ProductionRunTest, AbortInEachPhaseThenASecondRunSucceeds) {
  form->Mode = "VCD";
  form->HighQuality = true;
  const QString out = video + "urlaub_koeln_2004__VCD.mpg";
  // During the transitions.
  bool modalWhileRunning = false;
  onTransition = [&](int n) {
    if (n == 1) {
      modalWhileRunning = form->windowModality() == Qt::ApplicationModal && !form->CloseBitBtn->isEnabled();
      form->MakeVideo(run);  // a second run cannot start inside the first
      form->close();      // nor can the window be closed
    }
    if (n == 2) form->AbortBitBtn->click();
  };
  form->MakeVideo(run);
  onTransition = nullptr;
  EXPECT_TRUE(form->Aborted());
  EXPECT_EQ(transitions, 2);
  EXPECT_TRUE(modalWhileRunning);
  EXPECT_EQ(readLog(form->LogFile()).count("BEGIN"), 1);
  EXPECT_FALSE(readLog(form->LogFile()).contains("END"));
  EXPECT_TRUE(runFilesLeft().isEmpty()) << runFilesLeft().join(",").toStdString();
  EXPECT_FALSE(form->isVisible());
  EXPECT_FALSE(QFileInfo::exists(out));

  // During the sound track: a decoder that takes its time is stopped.
  auto slowLame = std::make_unique<videotest::LameOnPath>("sleep 30");
  QTimer abortSoon;
  QObject::connect(&abortSoon, &QTimer::timeout, [this] {
    if (readLog(form->LogFile()).contains("START: AUDIO")) form->AbortBitBtn->click();
  });
  abortSoon.start(50);
  form->MakeVideo(run);
  abortSoon.stop();
  EXPECT_TRUE(form->Aborted());
  EXPECT_FALSE(readLog(form->LogFile()).contains("END"));
  EXPECT_TRUE(runFilesLeft().isEmpty()) << runFilesLeft().join(",").toStdString();
  slowLame.reset();
  abortSoon.disconnect();

  // During the encoding.
  QObject::connect(&abortSoon, &QTimer::timeout, [this] {
    if (readLog(form->LogFile()).join("\n").contains("START: MPEG")) form->AbortBitBtn->click();
  });
  abortSoon.start(20);
  form->MakeVideo(run);
  abortSoon.stop();
  abortSoon.disconnect();
  EXPECT_TRUE(form->Aborted());
  EXPECT_TRUE(readLog(form->LogFile()).join("\n").contains("START: MPEG"));
  EXPECT_FALSE(readLog(form->LogFile()).contains("END"));
  EXPECT_FALSE(QFileInfo::exists(out));
  EXPECT_FALSE(QFileInfo::exists(out + ".part"));
  EXPECT_TRUE(runFilesLeft().isEmpty()) << runFilesLeft().join(",").toStdString();
  EXPECT_GE(hints, 3);  // each abort told the user

  form->MakeVideo(run);
  EXPECT_FALSE(form->Aborted());
  EXPECT_FALSE(form->Failed());
  EXPECT_TRUE(readLog(form->LogFile()).contains("END"));
  EXPECT_TRUE(QFileInfo::exists(out));
  expectUserFilesKept();
}

TEST_F(ProductionRunTest, FailuresAreNeverReportedAsSuccess) {
  form->Mode = "VCD";
  form->HighQuality = true;
  // A decoder that fails.
  auto badLame = std::make_unique<videotest::LameOnPath>("exit 3");
  form->MakeVideo(run);
  EXPECT_TRUE(form->Failed());
  EXPECT_FALSE(readLog(form->LogFile()).contains("END"));
  EXPECT_FALSE(QFileInfo::exists(video + "urlaub_koeln_2004__VCD.mpg"));
  EXPECT_TRUE(form->CloseBitBtn->isEnabled());
  EXPECT_FALSE(form->VideoBitBtn->isEnabled());
  EXPECT_TRUE(runFilesLeft().isEmpty());
  badLame.reset();

  // A picture that is no picture: the error is caught, logged and the window closable.
  ASSERT_TRUE(videotest::writeFile(root + "Archive_0001/Bild 3.jpg", "kein Bild"));
  form->MakeVideo(run);
  EXPECT_TRUE(form->Failed());
  EXPECT_FALSE(readLog(form->LogFile()).contains("END"));
  EXPECT_FALSE(form->Running());
  form->CloseBitBtn->click();
  EXPECT_FALSE(form->isVisible());
}

// What the window says at the end follows the video on disk: Schließen says the disc is ready
// only while the video is there; one removed before the window closes was not made as far as the
// user can tell.
TEST_F(ProductionRunTest, TheClosingMessageFollowsTheVideoOnDisk) {
  form->HighQuality = true;
  run.audioFiles.clear();
  struct Case {
    const char* mode;
    bool removedBeforeClose;
    const char* told;
  };
  const Case cases[] = {{"VCD", false, "Ihre Video-CD Diashow ist fertig."},
                        {"VCD", true, "Es wurde kein Video erstellt."}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.mode) + (c.removedBeforeClose ? ", the video removed" : ""));
    form->Mode = c.mode;
    const QString out = video + "urlaub_koeln_2004__" + c.mode + ".mpg";
    QFile::remove(out);
    hintTexts.clear();
    form->show();
    form->MakeVideo(run);
    EXPECT_FALSE(form->Failed());
    const QStringList log = readLog(form->LogFile());
    EXPECT_TRUE(log.contains(QString::fromUtf8("KEINE AUDIO DATEI FÜR DIE DIASHOW AUSGEWÄHLT")));
    EXPECT_TRUE(log.contains("END"));
    // The product, as ffprobe sees it.
    const bool made = QFileInfo::exists(out) &&
                      videotest::stream(videotest::probe(out, "-count_packets"), "video")["codec_name"].toString() ==
                          "mpeg1video";
    EXPECT_TRUE(made);
    EXPECT_TRUE(form->VideoBitBtn->isEnabled());
    if (c.removedBeforeClose) {
      ASSERT_TRUE(QFile::remove(out));
    }
    const bool onDisk = QFileInfo::exists(out);
    clickAsUser(form->CloseBitBtn);
    KV_WAIT_FOR(!hintTexts.isEmpty(), 10000);
    ASSERT_EQ(hintTexts.size(), 1);
    EXPECT_TRUE(hintTexts[0].startsWith(QString::fromUtf8(c.told))) << hintTexts[0].toStdString();
    EXPECT_FALSE(!onDisk && hintTexts[0].contains("fertig")) << hintTexts[0].toStdString();
    // Without a video the log is where to look: named with its whole path.
    if (!onDisk) {
      EXPECT_EQ(hintTexts[0].toStdString(), (QString::fromUtf8(c.told) + "\n" +
                                              QString::fromUtf8("Die Einzelheiten stehen in der Datei Diashow.log.") +
                                              "\n" + app + "Diashow.log")
                                                 .toStdString());
    }
    EXPECT_FALSE(form->isVisible());
  }
}

// The silent sound track copied into the work folder for a run without music: when the copy
// fails (the disk is full by then) the run fails and says which file and why, like every other
// copy the program makes, and no video is claimed.
TEST_F(ProductionRunTest, AFailedCopyOfTheSilentSoundTrackIsReported) {
  testsupport::SmallDisk disk(tmp.path() + "/klein", 8192);
  if (!disk.mounted()) GTEST_SKIP() << disk.reason();
  run.encoderFolder = tmp.path() + "/klein/";
  form->Mode = "VCD";
  form->HighQuality = true;
  run.transitionsOff = true;
  run.audioFiles.clear();
  // The disk fills up once the pictures are made, when the status line turns to the music.
  bool filled = false;
  StatusWatch status(form->StepLabel, [&](const QString& line) {
    if (!filled && line == QString::fromUtf8("Musiktitel zählen")) filled = disk.fill();
  });
  form->MakeVideo(run);
  ASSERT_TRUE(filled);
  EXPECT_TRUE(form->Failed());
  const QString memo = form->Memo1->toPlainText();
  EXPECT_TRUE(memo.contains(QString::fromUtf8("Folgende Dateien konnten nicht kopiert werden:"))) << memo.toStdString();
  EXPECT_TRUE(memo.contains(app + "empty.wav")) << memo.toStdString();
  EXPECT_TRUE(memo.contains(QString::fromUtf8("kein Platz mehr auf dem Datenträger"))) << memo.toStdString();
  EXPECT_FALSE(readLog(form->LogFile()).contains("END"));
  EXPECT_FALSE(QFileInfo::exists(video + "urlaub_koeln_2004__VCD.mpg"));
  EXPECT_FALSE(form->VideoBitBtn->isEnabled());
}

// A work folder whose old files cannot be deleted (the user may not write the folder), or a
// folder of the run that cannot be made (a file in its place, a parent the user may not write),
// ends the run with the folder, the names and the reason, in the window and in the log; the log
// never says deleted what is still there.
TEST_F(ProductionRunTest, AWorkFolderThatCannotBeClearedOrMadeIsReported) {
  struct Case {
    const char* what;
    QString encoder, video;           // the run's folders
    QString file;                     // a file made at that path first
    QString locked;                   // a folder made read-only, the run as an ordinary user
    QString said, named, reason;
  };
  const QString cleared = QString::fromUtf8("Alte Dateien im Arbeitsordner konnten nicht gelöscht werden:");
  const QString notMade = QString::fromUtf8("Der Ordner konnte nicht angelegt werden:");
  const QString denied = QString::fromUtf8("keine Berechtigung zum Schreiben");
  const std::vector<Case> cases{
      {"old frames in a read-only work folder", enc, video, QString(), enc, cleared, "inp0001.bmp", denied},
      {"a file where a folder above the work folder goes", base + "Ablage/encoder/", video, base + "Ablage",
       QString(), notMade, base + "Ablage/\n", QString::fromUtf8("an seiner Stelle steht eine Datei")},
      {"a file where the video folder goes", enc, base + "Ablage/", base + "Ablage", QString(), notMade,
       base + "Ablage/\n", QString::fromUtf8("an seiner Stelle steht eine Datei")},
      {"a video folder below a read-only folder", enc, base + "gesperrt/Videos/", QString(), base + "gesperrt", notMade,
       base + "gesperrt/Videos/", denied},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QDir(base + "Ablage").removeRecursively();
    QFile::remove(base + "Ablage");
    run.encoderFolder = c.encoder;
    run.videoFolder = c.video;
    form->Mode = "VCD";
    form->HighQuality = true;
    run.transitionsOff = true;
    run.audioFiles.clear();
    ASSERT_TRUE(videotest::writeFile(enc + "inp0001.bmp", "alt"));
    if (!c.file.isEmpty()) {
      ASSERT_TRUE(videotest::writeFile(c.file, "kein Ordner"));
    }
    if (!c.locked.isEmpty()) {
      ASSERT_TRUE(QDir().mkpath(c.locked));
      ASSERT_TRUE(testsupport::GiveToOrdinaryUser(tmp.path()));
      ASSERT_TRUE(QFile::setPermissions(c.locked, QFileDevice::ReadOwner | QFileDevice::ExeOwner |
                                                      QFileDevice::ReadOther | QFileDevice::ExeOther));
    }
    {
      std::unique_ptr<testsupport::AsOrdinaryUser> user;
      if (!c.locked.isEmpty()) user = std::make_unique<testsupport::AsOrdinaryUser>();
      form->MakeVideo(run);
    }
    if (!c.locked.isEmpty())
      QFile::setPermissions(c.locked, QFile::permissions(c.locked) | QFileDevice::WriteOwner);
    EXPECT_TRUE(form->Failed());
    const QString memo = form->Memo1->toPlainText();
    EXPECT_TRUE(memo.contains(c.said)) << memo.toStdString();
    EXPECT_TRUE(memo.contains(c.named)) << memo.toStdString();
    EXPECT_TRUE(memo.contains(c.reason)) << memo.toStdString();
    const QStringList log = readLog(form->LogFile());
    EXPECT_TRUE(log.join('\n').contains(c.said)) << log.join('\n').toStdString();
    for (const QString& line : log) EXPECT_FALSE(line.contains(QString::fromUtf8("wurden gelöscht"))) << line.toStdString();
    EXPECT_FALSE(log.contains("END"));
    EXPECT_TRUE(QFileInfo::exists(enc + "inp0001.bmp") || c.locked != enc);
    form->CloseBitBtn->click();
  }
}

// A new run shows itself from its start: behind the question whether an existing video may be
// replaced the window shows an empty bar, no old text and no "Video ansehen", both when the last
// run was made and when the last question was answered "Nein".
TEST_F(ProductionRunTest, TheReplaceQuestionComesOverAFreshWindow) {
  form->Mode = "VCD";
  form->HighQuality = false;
  run.audioFiles.clear();
  form->show();
  form->MakeVideo(run);
  ASSERT_FALSE(form->Failed());
  ASSERT_EQ(form->ProgressBar1->value(), 100);
  ASSERT_TRUE(form->VideoBitBtn->isEnabled());
  struct Seen {
    int bar = -1;
    QString percent, status, memo;
    bool video = true;
  };
  struct Asking : kalvora::ScriptedPrompter {
    std::function<void()> onMessage;
    int message(kalvora::MsgKind kind, const QString& title, const QString& text, int buttons) override {
      if (onMessage) onMessage();
      return ScriptedPrompter::message(kind, title, text, buttons);
    }
  } asking;
  std::vector<Seen> seen;
  asking.onMessage = [&] {
    seen.push_back({form->ProgressBar1->value(), form->PercentLabel->text(), form->StepLabel->text(),
                    form->Memo1->toPlainText(), form->VideoBitBtn->isVisible() && form->VideoBitBtn->isEnabled()});
  };
  asking.answerMessage(kalvora::mrNo).answerMessage(kalvora::mrYes);
  kalvora::PrompterScope scope(asking);
  for (int pass = 0; pass < 2; ++pass) {
    form->show();
    form->MakeVideo(run);
  }
  ASSERT_EQ(seen.size(), 2u);
  for (const Seen& s : seen) {
    EXPECT_EQ(s.bar, 0);
    EXPECT_EQ(s.percent.toStdString(), "0%");
    EXPECT_EQ(s.status.toStdString(), "Bitte warten");
    EXPECT_TRUE(s.memo.isEmpty()) << s.memo.toStdString();
    EXPECT_FALSE(s.video);
  }
  EXPECT_FALSE(form->Failed());
  EXPECT_EQ(form->ProgressBar1->value(), 100);
}

// The AVI writer's long waiting notice in the status line does not widen the window.
TEST_F(ProductionRunTest, TheWindowKeepsItsWidthDuringAnAviRun) {
  form->Mode = "VCD";
  form->HighQuality = false;
  run.audioFiles.clear();
  form->showNormal();
  form->setGeometry(QRect(QGuiApplication::primaryScreen()->availableGeometry().topLeft() + QPoint(10, 10),
                          QSize(720, 520)));
  KV_WAIT_FOR(form->isVisible(), 10000);
  const int width = form->width();
  QSet<int> widths;
  QStringList statuses;
  QObject::connect(form->Memo1, &QPlainTextEdit::textChanged, form.get(), [&] {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    widths << form->width();
    statuses << form->StepLabel->text();
  });
  form->MakeVideo(run);
  ASSERT_FALSE(form->Failed());
  EXPECT_TRUE(statuses.join("\n").contains("mehrere Minuten bis Stunden dauern"));
  EXPECT_EQ(widths, QSet<int>{width});
  EXPECT_EQ(form->width(), width);
}

// Abbrechen clicked while a transition is calculated (its capture window on the screen) ends
// the run after that transition: no "Fertig." anywhere, the bar, status line, text panel and
// log say it was aborted, and the video made before stays as it was.
TEST_F(ProductionRunTest, AbbrechenDuringATransitionAbortsAndSaysSo) {
  form->Mode = "VCD";
  form->HighQuality = true;
  const QString out = video + "urlaub_koeln_2004__VCD.mpg";
  const QByteArray earlier = "die Fassung von gestern";
  ASSERT_TRUE(videotest::writeFile(out, earlier));
  int clickedDuring = 0;
  CaptureWatch watch;
  watch.onShown = [&](TCaptureForm*, int n) {
    if (n != 2) return;
    // While the second capture window shows, from its own event loop.
    QTimer::singleShot(0, form.get(), [&, n] {
      clickedDuring = n;
      clickAsUser(form->AbortBitBtn);
    });
  };
  form->show();
  form->MakeVideo(run);
  ASSERT_EQ(clickedDuring, 2);
  EXPECT_TRUE(form->Aborted());
  // The transition under way is finished, no further one is started.
  EXPECT_EQ(transitions, 2);
  EXPECT_EQ(testsupport::readBytes(out).toStdString(), earlier.toStdString());
  const QStringList log = readLog(form->LogFile());
  EXPECT_FALSE(log.contains("END"));
  EXPECT_FALSE(log.contains("Fertig.")) << log.join("\n").toStdString();
  ASSERT_FALSE(log.isEmpty());
  EXPECT_EQ(log.last().toStdString(), "Abgebrochen.");
  EXPECT_EQ(form->StepLabel->text().toStdString(), "Abgebrochen.");
  const QStringList memo = form->Memo1->toPlainText().split('\n');
  EXPECT_EQ(memo.last().toStdString(), "Abgebrochen.");
  EXPECT_FALSE(memo.contains("Fertig."));
  EXPECT_LT(form->ProgressBar1->value(), 100);
  EXPECT_TRUE(form->ProgressBar1->isTextVisible());
  EXPECT_EQ(form->ProgressBar1->text().toStdString(), "Abgebrochen.");
  EXPECT_TRUE(runFilesLeft().isEmpty()) << runFilesLeft().join(",").toStdString();
  EXPECT_GE(hints, 1);  // the user was told

  // The next run shows its progress again and ends "Fertig.", with the bar full.
  form->MakeVideo(run);
  EXPECT_FALSE(form->Aborted());
  EXPECT_EQ(form->StepLabel->text().toStdString(), "Fertig.");
  EXPECT_FALSE(form->ProgressBar1->isTextVisible());
  EXPECT_EQ(form->ProgressBar1->value(), 100);
  const QStringList next = readLog(form->LogFile());
  ASSERT_FALSE(next.isEmpty());
  EXPECT_EQ(next.last().toStdString(), "Fertig.");
}

// Abbrechen while the frames are resized for the SVCD encoder stops within a frame or two, and
// the sound track and the encoding do not start.
TEST_F(ProductionRunTest, AbbrechenWhileTheSvcdFramesAreResizedStopsThere) {
  form->Mode = "SVCD";
  form->HighQuality = true;
  const QString resizing = QString::fromUtf8("Bild für SVCD anpassen");
  bool clicked = false;
  QObject::connect(form->Memo1, &QPlainTextEdit::textChanged, form.get(), [&] {
    if (clicked || !form->Memo1->toPlainText().contains(resizing + " 5/")) return;
    clicked = true;
    QTimer::singleShot(0, form.get(), [&] { clickAsUser(form->AbortBitBtn); });
  });
  form->show();
  form->MakeVideo(run);
  ASSERT_TRUE(clicked);
  EXPECT_TRUE(form->Aborted());
  int last = 0;
  for (const QString& line : form->Memo1->toPlainText().split('\n'))
    if (line.startsWith(resizing + " ")) last = std::max(last, line.mid(resizing.size() + 1).section('/', 0, 0).toInt());
  EXPECT_LE(last, 7) << "frames resized after the click";
  const QString log = readLog(form->LogFile()).join("\n");
  EXPECT_FALSE(log.contains("START: AUDIO"));
  EXPECT_FALSE(log.contains("START: MPEG"));
  EXPECT_EQ(form->StepLabel->text().toStdString(), "Abgebrochen.");
  EXPECT_TRUE(runFilesLeft().isEmpty()) << runFilesLeft().join(",").toStdString();
}

// Every disc kind declares the 4:3 screen its frames are made for, as ffmpeg's own targets
// declare it for a 4:3 picture.
TEST_F(ProductionRunTest, EveryDiscKindDeclaresTheFourToThreeScreen) {
  form->HighQuality = true;
  run.audioFiles.clear();
  struct Case {
    bool pal;
    const char* mode;
    const char* target;
    const char* file;
  };
  const Case cases[] = {{true, "VCD", "pal-vcd", "urlaub_koeln_2004__VCD.mpg"},
                        {false, "VCD", "ntsc-vcd", "urlaub_koeln_2004__VCD.mpg"},
                        {true, "SVCD", "pal-svcd", "urlaub_koeln_2004__SVCD.mpg"},
                        {false, "SVCD", "ntsc-svcd", "urlaub_koeln_2004__SVCD.mpg"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target);
    // ffmpeg's target on a 4:3 test picture.
    const QString reference = tmp.path() + "/" + c.target + ".mpg";
    const testsupport::ChildRun ff = testsupport::RunChild(
        "ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=640x480:rate=25:duration=0.4", "-target",
                   c.target, reference});
    ASSERT_TRUE(ff.succeeded()) << ff.why();
    const auto expected = videotest::stream(videotest::probe(reference, "-count_packets"), "video");
    ASSERT_FALSE(expected["display_aspect_ratio"].toString().isEmpty());

    QFile::remove(video + c.file);
    form->Mode = c.mode;
    form->Pal = c.pal;
    form->MakeVideo(run);
    ASSERT_FALSE(form->Failed()) << readLog(form->LogFile()).join("\n").toStdString();
    const auto v = videotest::stream(videotest::probe(video + c.file, "-count_packets"), "video");
    EXPECT_EQ(v["width"].toInt(), expected["width"].toInt());
    EXPECT_EQ(v["height"].toInt(), expected["height"].toInt());
    EXPECT_EQ(v["sample_aspect_ratio"].toString().toStdString(), expected["sample_aspect_ratio"].toString().toStdString());
    EXPECT_EQ(v["display_aspect_ratio"].toString().toStdString(), expected["display_aspect_ratio"].toString().toStdString());
  }
}

// The capture window shows the transitions as the video is shown, 4:3, while the frames it
// grabs keep the frame size of the encoder's input: a circle in the picture is a circle in the
// window (PAL frames of 576 x 480 are shown 576 x 432, NTSC ones of 480 x 480 480 x 360).
TEST_F(ProductionRunTest, TheCaptureWindowShowsTheVideosDisplayShape) {
  TCaptureForm::PictureFactory = nullptr;  // the real picture component paints the transition
  form->HighQuality = true;
  form->Mode = "SVCD";
  run.audioFiles.clear();
  QImage circle(1200, 900, QImage::Format_RGB32);
  circle.fill(Qt::white);
  {
    QPainter p(&circle);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    p.drawEllipse(QPointF(600, 450), 300, 300);
  }
  ASSERT_TRUE(circle.save(root + "Archive_0001/Kreis.jpg", "JPG", 95));
  ASSERT_TRUE(videotest::writeFile(root + "Archive_0001/Pictures.ini", "Kreis.jpg | \r\nKreis.jpg | \r\n"));
  for (bool pal : {true, false}) {
    SCOPED_TRACE(pal ? "PAL" : "NTSC");
    form->Pal = pal;
    QSize window, grabbed;
    QRect blob;
    CaptureWatch watch;
    watch.onHidden = [&](TCaptureForm* capture) {
      if (window.isValid()) return;  // the first transition, from the circle to the circle
      window = capture->size();
      grabbed = QImage(enc + "inp0001001.jpg").size();
      ASSERT_NE(capture->Shown, nullptr);
      const QImage shown = capture->Shown->grab().toImage().convertToFormat(QImage::Format_RGB32);
      ASSERT_EQ(shown.size(), window);
      // The picture is the white area (a caption band may darken its foot); the circle sits at
      // the centre of the white. Its extent is measured along the row and column through there.
      int l = shown.width(), t = shown.height(), r = -1, b = -1;
      for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x)
          if (qGray(shown.pixel(x, y)) > 200) l = std::min(l, x), t = std::min(t, y), r = std::max(r, x), b = std::max(b, y);
      ASSERT_GE(r, 0);
      const QPoint c((l + r) / 2, (t + b) / 2);
      const auto dark = [&](int x, int y) { return shown.valid(x, y) && qGray(shown.pixel(x, y)) < 128; };
      ASSERT_TRUE(dark(c.x(), c.y()));
      int left = c.x(), right = c.x(), top = c.y(), bottom = c.y();
      while (dark(left - 1, c.y())) --left;
      while (dark(right + 1, c.y())) ++right;
      while (dark(c.x(), top - 1)) --top;
      while (dark(c.x(), bottom + 1)) ++bottom;
      blob = QRect(QPoint(left, top), QPoint(right, bottom));
    };
    form->MakeVideo(run);
    ASSERT_FALSE(form->Failed()) << readLog(form->LogFile()).join("\n").toStdString();
    EXPECT_EQ(window, pal ? QSize(576, 432) : QSize(480, 360));
    EXPECT_EQ(grabbed, pal ? QSize(576, 480) : QSize(480, 480));
    ASSERT_TRUE(blob.isValid());
    EXPECT_NEAR(double(blob.width()) / blob.height(), 1.0, 0.03) << blob.width() << "x" << blob.height();
    // The 4:3 picture fills the 4:3 display; the circle is two thirds of its height.
    EXPECT_NEAR(blob.height(), window.height() * 600 / 900, 4);
  }
}

// An existing video of the same name is replaced only when the user says so. "Nein" ends the
// run with nothing touched: the video byte for byte, the log of the last run, no transition.
// The question is German, or English by the setting.
TEST_F(ProductionRunTest, AnExistingVideoIsReplacedOnlyWhenTheUserSaysSo) {
  form->Mode = "VCD";
  form->HighQuality = true;
  run.audioFiles.clear();
  const QString out = video + "urlaub_koeln_2004__VCD.mpg";
  const QByteArray earlier = "das Video von gestern";
  ASSERT_TRUE(videotest::writeFile(out, earlier));
  ASSERT_TRUE(videotest::writeFile(app + "Diashow.log", "BEGIN\r\nEND\r\n"));
  struct Case {
    const char* language;
    const char* asks;
  };
  const Case cases[] = {{"GERMAN", "Dieses Video gibt es schon:"}, {"ENGLISH", "This video already exists:"}};
  const QByteArray oldAppDir = qgetenv("KALVORA_APPDIR");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.language);
    // The program's own texts in the language of the setting.
    testsupport::TempFolder program;
    ASSERT_TRUE(QFile::copy(QString(KALVORA_SOURCE_DIR) + "/data/Language.ini", program.file("Language.ini")));
    kalvora::IniFile(program.file("Generator.ini")).writeString("SETTINGS", "Language", c.language);
    qputenv("KALVORA_APPDIR", (program.path() + "/").toUtf8());
    LoadLanguage();
    kalvora::ScriptedPrompter answers;
    answers.answerMessage(kalvora::mrNo);
    kalvora::PrompterScope scope(answers);
    form->show();
    form->MakeVideo(run);
    ASSERT_EQ(answers.questions().size(), 1u);
    const auto& q = answers.questions().front();
    EXPECT_EQ(q.kind, kalvora::MsgKind::Confirmation);
    EXPECT_EQ(q.buttons, kalvora::mbYes | kalvora::mbNo);
    EXPECT_TRUE(q.text.startsWith(QString::fromUtf8(c.asks))) << q.text.toStdString();
    EXPECT_TRUE(q.text.contains(out)) << q.text.toStdString();
    EXPECT_EQ(testsupport::readBytes(out).toStdString(), earlier.toStdString());
    EXPECT_EQ(testsupport::readBytes(app + "Diashow.log").toStdString(), "BEGIN\r\nEND\r\n");
    EXPECT_EQ(transitions, 0);
    EXPECT_FALSE(form->Running());
    EXPECT_FALSE(form->isVisible());
  }
  // Back to the texts the other tests expect (no language file: the built-in German ones).
  testsupport::TempFolder none;
  kalvora::IniFile(none.file("Generator.ini")).writeString("SETTINGS", "Language", "GERMAN");
  qputenv("KALVORA_APPDIR", (none.path() + "/").toUtf8());
  LoadLanguage();
  qputenv("KALVORA_APPDIR", oldAppDir);
  prompter.answerMessage(kalvora::mrYes);
  form->MakeVideo(run);
  ASSERT_FALSE(form->Failed());
  EXPECT_NE(testsupport::readBytes(out), earlier);
  EXPECT_EQ(videotest::stream(videotest::probe(out, "-count_packets"), "video")["codec_name"].toString(), "mpeg1video");
}

TEST(CapturePlacement, BesideTheWindowOrOverWhatMattersLeast) {
  const QRect screen(0, 0, 1280, 900);
  const QSize svcd(576, 480);
  // A window at the left with room at its right.
  QPoint p = CapturePlace(screen, QRect(0, 0, 640, 520), {}, svcd);
  EXPECT_GE(p.x(), 640);
  EXPECT_TRUE(screen.contains(QRect(p, svcd)));
  // At the right: the capture goes to its left.
  p = CapturePlace(screen, QRect(700, 100, 580, 500), {}, svcd);
  EXPECT_LE(p.x() + svcd.width(), 700);
  // 720 x 520 on a window system that maximizes nothing: no side has room; the buttons at the
  // left of its bottom row, the status line, the bar with its percentage stay uncovered, and
  // of the text panel no more than its right edge.
  const QRect window(0, 0, 720, 520);
  const QList<QRect> buttons{{10, 480, 100, 30}, {115, 480, 100, 30}, {220, 480, 100, 30}};
  const QList<QRect> progress{{10, 10, 700, 20}, {10, 34, 660, 20}, {675, 34, 35, 20}, {10, 58, 300, 20}};
  const QList<QRect> text{{10, 82, 700, 390}};
  p = CapturePlace(screen, window, {buttons, progress, text}, svcd);
  const QRect placed(p, svcd);
  EXPECT_TRUE(screen.contains(placed));
  for (const QRect& b : buttons + progress) EXPECT_FALSE(placed.intersects(b));
  EXPECT_LE(placed.intersected(window).width(), 16);
  // Maximized: inside, between the percentage and the buttons, over the text panel's right part.
  const QRect full(0, 0, 1280, 900);
  const QList<QRect> fullButtons{{10, 860, 100, 30}, {115, 860, 100, 30}, {220, 860, 100, 30}};
  const QList<QRect> fullProgress{{10, 10, 1260, 20}, {10, 34, 1220, 20}, {1235, 34, 35, 20}};
  const QList<QRect> fullText{{10, 58, 1260, 790}};
  p = CapturePlace(screen, full, {fullButtons, fullProgress, fullText}, svcd);
  for (const QRect& r : fullButtons + fullProgress) EXPECT_FALSE(QRect(p, svcd).intersects(r));
  EXPECT_TRUE(screen.contains(QRect(p, svcd)));
  EXPECT_EQ(p.x() + svcd.width(), 1280);
  // Without a window: centred.
  EXPECT_EQ(CapturePlace(screen, QRect(), {}, svcd), QPoint(352, 210));
}

TEST(ProductionNames, TitlesBecomeSafeFileNames) {
  EXPECT_EQ(ReplaceUmlauts(QString::fromUtf8("Urlaub Köln 2004!")), "urlaub_koeln_2004_");
  EXPECT_EQ(ReplaceUmlauts(QString::fromUtf8("Sommer in Österreich")), "sommer_in_oesterreich");
  EXPECT_EQ(ReplaceUmlauts("Ferien am Meer"), "ferien_am_meer");
  EXPECT_EQ(ReplaceUmlauts("a/b\\c:d*e"), "axbxcxdxe");
  EXPECT_EQ(ReplaceUmlauts(QString::fromUtf8("Tom & Jerry's \"Party\"")), "tom_a_jerry_s__party_");
  EXPECT_EQ(ReplaceUmlauts(QString(300, 'x')).size(), 200);
  EXPECT_EQ(ReplaceUmlauts(QString::fromUtf8("日本\n")), "___");
}

}  // namespace

namespace {

// The progress as the user reads it whenever the status line is painted: its "Bild i von n" and
// the figure beside the bar say the same (i of n in percent, by hand: 100 i / n rounded, 99 at
// most until the video is made), a step that begins shows 0 %, never the last step's figure, and
// the figure is one whole number with "%".
TEST_F(ProductionRunTest, TheStatusLineAndTheFigureAgree) {
  run.audioFiles.clear();
  form->showNormal();
  KV_WAIT_FOR(form->isVisible(), 10000);
  static const QRegularExpression counted(QString::fromUtf8("Bild (\\d+) von (\\d+)$"));
  static const QRegularExpression figure("^\\d{1,3}%$");
  // The lines that name a step as it begins: nothing of it done when they come.
  const QStringList begins{QString::fromUtf8("Bilder vorbereiten"), QString::fromUtf8("Bilder für das Video vorbereiten"),
                           QString::fromUtf8("Übergänge berechnen"), QString::fromUtf8("Musiktitel zählen"),
                           QString::fromUtf8("Bilder zum Video hinzufügen"), QString::fromUtf8("MPEG-Video wird erstellt")};
  for (const bool highQuality : {true, false}) {
    SCOPED_TRACE(highQuality ? "MPEG" : "AVI");
    form->Mode = "VCD";
    form->HighQuality = highQuality;
    int counts = 0;
    QString previous;
    QStringList begun, wrong;
    // What the window shows whenever it paints its status line.
    StatusWatch watch(form->StepLabel, [&](const QString& line) {
      const QString shown = form->PercentLabel->text();
      if (line == QString::fromUtf8("Fertig.")) return;  // the end: the bar full, no figure
      if (!figure.match(shown).hasMatch()) wrong << line + " at the figure \"" + shown + "\"";
      if (shown == "100%") wrong << "100% while the run goes on, at " + line;
      if (begins.contains(line) && line != previous) {
        begun << line;
        if (shown != "0%") wrong << line + " at " + shown;
      }
      previous = line;
      const auto m = counted.match(line);
      if (!m.hasMatch()) return;
      ++counts;
      const int i = m.captured(1).toInt(), n = m.captured(2).toInt();
      // No halves with five pictures; a step's last picture is not yet the video (99 until the end).
      const int want = std::min((200 * i + n) / (2 * n), 99);
      if (shown != QString::number(want) + "%") wrong << line + " at " + shown;
    });
    form->MakeVideo(run);
    ASSERT_FALSE(form->Failed()) << readLog(form->LogFile()).join("\n").toStdString();
    // Five pictures converted, then five transitions or five frames handed to the writer.
    EXPECT_GE(counts, 10);
    begun.removeDuplicates();
    EXPECT_GE(begun.size(), 3) << begun.join("|").toStdString();
    EXPECT_TRUE(wrong.isEmpty()) << wrong.join("\n").toStdString();
  }
}

// The bar keeps its length whatever the figure beside it says: one digit, two, none at the end.
TEST_F(ProductionRunTest, TheBarKeepsItsLengthWhileTheFigureChanges) {
  form->Mode = "VCD";
  form->HighQuality = true;
  run.audioFiles.clear();
  form->showNormal();
  KV_WAIT_FOR(form->isVisible(), 10000);
  QMap<QString, QRect> barAt;  // the bar's place at each figure shown
  const auto look = [&] {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    barAt.insert(form->PercentLabel->text(), form->ProgressBar1->geometry());
  };
  QObject::connect(form->ProgressBar1, &QProgressBar::valueChanged, form.get(), look);
  form->MakeVideo(run);
  ASSERT_FALSE(form->Failed()) << readLog(form->LogFile()).join("\n").toStdString();
  look();
  QStringList places;
  for (auto it = barAt.cbegin(); it != barAt.cend(); ++it)
    places << QString("\"%1\": %2,%3 %4x%5").arg(it.key()).arg(it->x()).arg(it->y()).arg(it->width()).arg(it->height());
  // Figures of every width: one digit, two, and none once the video is made.
  static const QRegularExpression twoDigits("^[1-9]\\d%$");
  EXPECT_TRUE(barAt.contains("0%") && barAt.contains("99%") && barAt.contains(QString()) &&
              !barAt.keys().filter(twoDigits).isEmpty())
      << places.join("\n").toStdString();
  QList<QRect> distinct;
  for (const QRect& r : barAt)
    if (!distinct.contains(r)) distinct << r;
  EXPECT_EQ(distinct.size(), 1) << places.join("\n").toStdString();
}

// A video that cannot be written (its folder on a read-only disk) is named with its reason, in
// German, in the window and in the log.
TEST_F(ProductionRunTest, AVideoThatCannotBeWrittenSaysWhichFileAndWhy) {
  const QString locked = tmp.path() + "/schreibgeschuetzt/";
  testsupport::SmallDisk disk(locked, 300);
  if (!disk.mounted()) GTEST_SKIP() << disk.reason();
  ASSERT_TRUE(disk.makeReadOnly());
  run.videoFolder = locked;
  run.audioFiles.clear();
  run.transitionsOff = true;
  // The AVI writer's and the MPEG encoder's video.
  struct Case {
    const char* mode;
    bool highQuality;
    const char* file;
  };
  for (const Case& c : {Case{"VCD", false, "urlaub_koeln_2004__VCD.avi"}, Case{"SVCD", true, "urlaub_koeln_2004__SVCD.mpg"}}) {
    SCOPED_TRACE(c.file);
    form->Mode = c.mode;
    form->HighQuality = c.highQuality;
    form->MakeVideo(run);
    ASSERT_TRUE(form->Failed());
    const QString file = QDir::toNativeSeparators(locked + c.file);
    for (const QString& said : {form->Memo1->toPlainText(), readLog(form->LogFile()).join("\n")}) {
      EXPECT_TRUE(said.contains(QString::fromUtf8("Die Datei konnte nicht geschrieben werden:\n") + file + "\nGrund: " +
                                QString::fromUtf8("der Datenträger ist schreibgeschützt")))
          << said.toStdString();
      EXPECT_FALSE(said.contains("Unable to write")) << said.toStdString();
      EXPECT_FALSE(said.contains("MPEG-Encoder")) << said.toStdString();
    }
  }
}

// A log that cannot be written (a folder in its place) does not stop the run; the window says so
// once, with the file.
TEST_F(ProductionRunTest, ALogThatCannotBeWrittenIsSaidOnce) {
  ASSERT_TRUE(QDir().mkpath(app + "Diashow.log"));
  run.audioFiles.clear();
  form->Mode = "VCD";
  form->HighQuality = false;
  form->MakeVideo(run);
  EXPECT_FALSE(form->Failed());
  const QString memo = form->Memo1->toPlainText();
  EXPECT_EQ(memo.count(QString::fromUtf8("Das Protokoll kann nicht geschrieben werden:\n") +
                       QDir::toNativeSeparators(app + "Diashow.log")),
            1)
      << memo.toStdString();
}

}  // namespace
