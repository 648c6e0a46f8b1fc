// "Von Audio-CD" as the user meets it: a stand-in cdparanoia first on the PATH fails at once,
// fails half way, is killed, or keeps running; what it wrote whole joins the slideshow, what it
// cut off does not, and the user is told why in the program's language.
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <csignal>

#include "AsUser.h"
#include "ProductionFixture.h"
#include "fWizardMake.h"

using prodtest::ModalDriver;
using prodtest::ProductionTest;
using prodtest::waveBytes;
using shelltest::writeText;

namespace {
class CdRipperTest : public ProductionTest {
 protected:
  void SetUp() override {
    ProductionTest::SetUp();
    makeSlideshow("Archive_0003", "Musik", {"a.jpg"});
    mf->OpenArchive("Archive_0003");
    folder = mf->SlideshowFolder();
    bin = app.path() + "/bin/";
    QDir().mkpath(bin);
    path = qgetenv("PATH");
    qputenv("PATH", QFile::encodeName(bin) + ":" + path);
    // A track of a tenth of a second as the ripper writes it, and the same cut off in the middle.
    whole = app.path() + "/whole.wav";
    cut = app.path() + "/cut.wav";
    const QByteArray track = waveBytes(44100, 2, 4410);
    writeText(whole, track);
    writeText(cut, track.left(track.size() / 2));
    mf->show();
    mf->Diashowerstellen1->trigger();  // the music is on the slideshow settings page
    ASSERT_EQ(mf->PageControl1->currentWidget(), mf->TabSheet3);
  }
  void TearDown() override {
    // A stand-in left running by a failed test ends with it.
    for (const QString& pid : starts())
      if (testsupport::readBytes("/proc/" + pid + "/cmdline").startsWith(QByteArray("sleep\0", 6))) ::kill(pid.toInt(), SIGKILL);
    qputenv("PATH", path);
    ProductionTest::TearDown();
  }
  // The stand-in ripper: the shell lines given, run in the folder it writes to.
  void writeRipper(const QByteArray& body) {
    const QByteArray script = "#!/bin/sh\nWHOLE='" + QFile::encodeName(whole) + "'\nCUT='" + QFile::encodeName(cut) +
                              "'\nLOG='" + QFile::encodeName(app.path()) + "/starts.log'\n" + body;
    writeText(bin + "cdparanoia", script);
    QFile::setPermissions(bin + "cdparanoia", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                                  QFile::ReadOther | QFile::ExeOther);
  }
  QStringList starts() const {
    return QString::fromLatin1(testsupport::readBytes(app.path() + "/starts.log")).split('\n', Qt::SkipEmptyParts);
  }
  QString audioNames() {
    QStringList out;
    for (const QString& p : listTexts(mf->AudioListBox)) out << QFileInfo(p).fileName();
    return out.join(",");
  }
  QString folder, bin, whole, cut;
  QByteArray path;
};

// Whether the process is there (running, or ended and not yet collected).
bool processThere(qint64 pid) { return QFileInfo::exists(QString("/proc/%1").arg(pid)); }
}  // namespace

// A rip that fails, at once or half way, is told with the ripper's last words; whole tracks stay,
// a cut-off one goes, and a WAV that was there before is not the ripper's.
TEST_F(CdRipperTest, AFailedRipIsToldAndKeepsOnlyWholeTracks) {
  const QString zeros(59, '0');
  const struct Case {
    const char* what;
    const char* script;
    bool english;
    const char* listed;
    QString message;
  } cases[] = {
      {"fails at once",
       "printf 'cdparanoia III release 10.2\\n\\n' >&2\n"
       "echo 'Unable to open disc.  Is there an audio CD in the drive?' >&2\nexit 1\n",
       false, "alt.wav",
       QString::fromUtf8("Die Audio-CD konnte nicht eingelesen werden.\n\nMeldung des Programms cdparanoia:\n"
                         "cdparanoia III release 10.2\nUnable to open disc.  Is there an audio CD in the drive?")},
      {"fails at once, in English",
       "echo 'Unable to open disc.  Is there an audio CD in the drive?' >&2\nexit 1\n", true, "alt.wav",
       "The audio CD could not be read.\n\nMessage of the program cdparanoia:\n"
       "Unable to open disc.  Is there an audio CD in the drive?"},
      // Four lines of its error output are told, each on one line and not longer than a line.
      {"fails half way",
       "cp \"$WHOLE\" track01.cdda.wav\ncp \"$WHOLE\" track02.cdda.wav\ncp \"$CUT\" track03.cdda.wav\n"
       "echo 'outputting to track03.cdda.wav' >&2\n"
       "i=0; while [ $i -lt 40 ]; do printf '##: 0 [read] @ %d\\r' $i >&2; i=$((i+1)); done; echo >&2\n"
       "printf 'Titel \\342\\200\\256lied\\n' >&2\nprintf '%0200d\\n' 0 >&2\n"
       "echo 'Unrecoverable read error' >&2\nexit 1\n",
       false, "alt.wav,track01.cdda.wav,track02.cdda.wav",
       QString::fromUtf8("Die Audio-CD wurde nicht vollständig eingelesen.\n\n"
                         "Vollständig eingelesen und in die Diashow übernommen:\ntrack01.cdda.wav\ntrack02.cdda.wav\n\n"
                         "Unvollständig eingelesen und entfernt:\ntrack03.cdda.wav\n\n"
                         "Meldung des Programms cdparanoia:\n##: 0 [read] @ 39\nTitel \\u202elied\n") +
           zeros + QChar(0x2026) + zeros + "\nUnrecoverable read error"},
      {"ends with an error code and no word", "exit 3\n", false, "alt.wav",
       "Die Audio-CD konnte nicht eingelesen werden.\n\nDas Programm cdparanoia endete mit dem Fehlercode 3."},
      {"is killed", "cp \"$WHOLE\" track01.cdda.wav\nkill -KILL $$\n", false, "alt.wav,track01.cdda.wav",
       QString::fromUtf8("Die Audio-CD wurde nicht vollständig eingelesen.\n\n"
                         "Vollständig eingelesen und in die Diashow übernommen:\ntrack01.cdda.wav\n\n"
                         "Das Programm cdparanoia wurde unerwartet beendet.")},
      {"ends well but cut a track", "cp \"$WHOLE\" track01.cdda.wav\ncp \"$CUT\" track02.cdda.wav\n", false,
       "alt.wav,track01.cdda.wav",
       QString::fromUtf8("Die Audio-CD wurde nicht vollständig eingelesen.\n\n"
                         "Vollständig eingelesen und in die Diashow übernommen:\ntrack01.cdda.wav\n\n"
                         "Unvollständig eingelesen und entfernt:\ntrack02.cdda.wav")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const QString& name : kalvora::FindFiles(folder, "*.wav")) QFile::remove(folder + name);
    writeText(folder + "alt.wav", waveBytes(44100, 2, 10));
    prompter = kalvora::ScriptedPrompter();
    setSetting("Language", c.english ? "ENGLISH" : "GERMAN");
    LoadLanguage();
    writeRipper(c.script);
    QTest::mouseClick(mf->StartRipperBitBtn, Qt::LeftButton);
    KV_WAIT_FOR(mf->StartRipperBitBtn->isEnabled(), 120000);
    ASSERT_EQ(prompter.messageTexts().size(), 1);
    EXPECT_EQ(prompter.messageTexts()[0].toStdString(), c.message.toStdString());
    EXPECT_EQ(audioNames(), c.listed);
    EXPECT_EQ(QFileInfo(folder + "alt.wav").size(), waveBytes(44100, 2, 10).size());
  }
}

// A cut-off track the program may not remove is named with the reason, not as removed.
TEST_F(CdRipperTest, ACutOffTrackThatCannotBeRemovedIsNamedWithTheReason) {
  writeRipper("cp \"$WHOLE\" track01.cdda.wav\ncp \"$CUT\" track02.cdda.wav\nchmod a-w .\n"
              "echo 'Unrecoverable read error' >&2\nexit 1\n");
  ASSERT_TRUE(testsupport::GiveToOrdinaryUser(app.path()));
  ASSERT_TRUE(testsupport::GiveToOrdinaryUser(fakeHome.path()));
  {
    testsupport::AsOrdinaryUser user;
    QTest::mouseClick(mf->StartRipperBitBtn, Qt::LeftButton);
    KV_WAIT_FOR(mf->StartRipperBitBtn->isEnabled(), 120000);
  }
  QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  ASSERT_FALSE(prompter.messageTexts().isEmpty());
  EXPECT_EQ(prompter.messageTexts().last().toStdString(),
            "Die Audio-CD wurde nicht vollständig eingelesen.\n\n"
            "Vollständig eingelesen und in die Diashow übernommen:\ntrack01.cdda.wav\n\n"
            "Unvollständig eingelesen, konnte aber nicht entfernt werden:\n"
            "track02.cdda.wav (keine Berechtigung zum Schreiben)\n\n"
            "Meldung des Programms cdparanoia:\nUnrecoverable read error");
}

// While the ripper runs the window stays usable and shows it; a second click starts no second
// ripper; the stop ends it and keeps only the tracks it finished.
TEST_F(CdRipperTest, OneRipperAtATimeShownWhileItRunsAndStoppable) {
  writeRipper("echo $$ >> \"$LOG\"\ncp \"$WHOLE\" track01.cdda.wav\ncp \"$CUT\" track02.cdda.wav\n"
              "exec sleep 600\n");
  const QString cutTrack = folder + "track02.cdda.wav";
  // A click that waits for the ripper would never come back: the ripper is then ended once it
  // has written its tracks, so that the test fails rather than hangs.
  bool clickReturned = false;
  QTimer watch;
  QObject::connect(&watch, &QTimer::timeout, [&] {
    if (clickReturned || starts().isEmpty() || !QFileInfo::exists(cutTrack)) return;
    for (const QString& pid : starts()) ::kill(pid.toInt(), SIGKILL);
  });
  watch.start(10);
  QTest::mouseClick(mf->StartRipperBitBtn, Qt::LeftButton);
  clickReturned = true;
  KV_WAIT_FOR(starts().size() == 1 && QFileInfo::exists(cutTrack), 120000);
  const qint64 pid = starts()[0].toLongLong();
  EXPECT_TRUE(processThere(pid)) << "the click waited for the ripper";
  EXPECT_FALSE(mf->StartRipperBitBtn->isEnabled());
  auto* panel = mf->findChild<QWidget*>("RipperPanel");
  auto* label = mf->findChild<QLabel*>("RipperLabel");
  auto* stop = mf->findChild<QPushButton*>("RipperStopBitBtn");
  ASSERT_TRUE(panel && label && stop);
  EXPECT_TRUE(panel->isVisible());
  EXPECT_EQ(label->text(), QString::fromUtf8("Die Audio-CD wird eingelesen …"));
  EXPECT_TRUE(mf->findChild<QProgressBar*>("RipperProgressBar")->isVisible());
  QTest::mouseClick(mf->StartRipperBitBtn, Qt::LeftButton);
  EXPECT_EQ(starts().size(), 1);
  EXPECT_TRUE(prompter.messageTexts().isEmpty());

  QTest::mouseClick(stop, Qt::LeftButton);
  KV_WAIT_FOR(mf->StartRipperBitBtn->isEnabled(), 120000);
  EXPECT_FALSE(processThere(pid));
  EXPECT_FALSE(panel->isVisible());
  EXPECT_EQ(audioNames(), "track01.cdda.wav");
  EXPECT_FALSE(QFileInfo::exists(cutTrack));
  EXPECT_EQ(prompter.messageTexts(),
            QStringList{QString::fromUtf8("Das Einlesen der Audio-CD wurde abgebrochen.\n\n"
                                          "Vollständig eingelesen und in die Diashow übernommen:\ntrack01.cdda.wav\n\n"
                                          "Unvollständig eingelesen und entfernt:\ntrack02.cdda.wav")});
  EXPECT_EQ(starts().size(), 1);
}

// While the ripper writes, nothing renames its tracks nor carries them on: "Diashow erzeugen" and
// the slideshow CD say to wait, leaving the page renames nothing, and after the stop only the
// whole track is left, numbered as any title once the page is left.
TEST_F(CdRipperTest, NothingRenamesOrCarriesTheTracksWhileTheRipperWrites) {
  writeRipper("echo $$ >> \"$LOG\"\ncp \"$WHOLE\" track01.cdda.wav\ncp \"$CUT\" track02.cdda.wav\n"
              "exec sleep 600\n");
  QTest::mouseClick(mf->StartRipperBitBtn, Qt::LeftButton);
  KV_WAIT_FOR(starts().size() == 1 && QFileInfo::exists(folder + "track02.cdda.wav"), 120000);
  const QStringList wait{QString::fromUtf8(
      "Die Audio-CD wird noch eingelesen. Bitte warten Sie, bis das Einlesen beendet ist, oder brechen Sie es ab.")};
  const QStringList tracks{"track01.cdda.wav", "track02.cdda.wav"};
  auto onDisk = [&] { return QDir(folder).entryList({"*.wav"}, QDir::Files, QDir::Name); };

  QTest::mouseClick(mf->MakeDiashowBitBtn, Qt::LeftButton);
  EXPECT_EQ(prompter.messageTexts(), wait);
  EXPECT_TRUE(modal.shown.isEmpty()) << modal.shown.join(", ").toStdString();
  EXPECT_EQ(onDisk(), tracks);

  // The slideshow CD and the screensaver carry the music on.
  for (QRadioButton* TMakeWizzard::*radio : {&TMakeWizzard::CDROMRadioButton, &TMakeWizzard::ScreenSaverRadioButton}) {
    prompter = kalvora::ScriptedPrompter();
    modal.shown.clear();
    modal.handlers["MakeWizzard"] = [radio](QWidget* w) {
      (MakeWizzard->*radio)->setChecked(true);
      ModalDriver::finish(w, kalvora::mrOk);
    };
    mf->PageControl1->setCurrentIndex(2);
    EXPECT_EQ(modal.shown, QStringList{"MakeWizzard"});
    EXPECT_EQ(prompter.messageTexts(), wait);
    EXPECT_FALSE(QFileInfo::exists(mf->FExportFolder + "Archive_0003"));
    EXPECT_FALSE(QFileInfo::exists(mf->FScreensaverFolder + "Archive_0003"));
    EXPECT_EQ(onDisk(), tracks);
    mf->Diashowerstellen1->trigger();
  }
  QTest::mouseClick(mf->findChild<QPushButton*>("RipperStopBitBtn"), Qt::LeftButton);
  KV_WAIT_FOR(mf->StartRipperBitBtn->isEnabled(), 120000);
  EXPECT_EQ(onDisk(), QStringList{"track01.cdda.wav"});
  mf->PageControl1->setCurrentIndex(1);
  EXPECT_EQ(onDisk(), QStringList{"Audio001.wav"});
}

// Only the ripper's own tracks wait: another slideshow opened while it writes has its music judged.
TEST_F(CdRipperTest, AnotherSlideshowsMusicIsJudgedWhileTheRipperWrites) {
  writeRipper("echo $$ >> \"$LOG\"\ncp \"$CUT\" track01.cdda.wav\nexec sleep 600\n");
  QTest::mouseClick(mf->StartRipperBitBtn, Qt::LeftButton);
  KV_WAIT_FOR(starts().size() == 1 && QFileInfo::exists(folder + "track01.cdda.wav"), 120000);
  EXPECT_TRUE(prompter.messageTexts().isEmpty());
  makeSlideshow("Archive_0004", "Andere", {"a.jpg"});
  ASSERT_TRUE(QFile::copy(cut, root + "Archive_0004/track01.cdda.wav"));
  mf->OpenArchive("Archive_0004");
  mf->Diashowerstellen1->trigger();
  EXPECT_EQ(prompter.messageTexts(),
            QStringList{QString::fromUtf8("Die Datei \"track01.cdda.wav\" ist keine Audiodatei im MP3- oder WAV-Format "
                                          "und kann nicht als Musik der Diashow verwendet werden.")});
}

// A track an earlier rip left that the ripper writes again and cuts off is the ripper's: it goes
// and is named with the rest.
TEST_F(CdRipperTest, ATrackOfAnEarlierRipCutOffByTheNextGoesToo) {
  writeText(folder + "track01.cdda.wav", testsupport::readBytes(whole));
  writeRipper("cp \"$CUT\" track01.cdda.wav\necho 'Unrecoverable read error' >&2\nexit 1\n");
  QTest::mouseClick(mf->StartRipperBitBtn, Qt::LeftButton);
  KV_WAIT_FOR(mf->StartRipperBitBtn->isEnabled(), 120000);
  EXPECT_EQ(prompter.messageTexts(),
            QStringList{QString::fromUtf8("Die Audio-CD konnte nicht eingelesen werden.\n\n"
                                          "Unvollständig eingelesen und entfernt:\ntrack01.cdda.wav\n\n"
                                          "Meldung des Programms cdparanoia:\nUnrecoverable read error")});
  EXPECT_FALSE(QFileInfo::exists(folder + "track01.cdda.wav"));
  EXPECT_EQ(audioNames(), "");
}
