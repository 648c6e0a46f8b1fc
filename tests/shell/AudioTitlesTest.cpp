// The slideshow's audio titles: adding with the 44.1 kHz stereo check, deleting, playing
// through the player interface, reordering, renumbering, and the CD ripper hand-off.
#include <QLabel>
#include <QPushButton>
#include <QStandardPaths>
#include <QTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "AsUser.h"
#include "OutsideTool.h"
#include "AudioTitles.h"
#include "LimitedChild.h"
#include "MediaPlayer.h"
#include "ProductionFixture.h"
#include "RealMessageBoxes.h"
#include "fCheckAudio.h"

using prodtest::ProductionTest;
using prodtest::waveBytes;
using shelltest::writeText;

namespace {
class FakePlayer : public TMediaPlayer {
 public:
  using TMediaPlayer::TMediaPlayer;
  QStringList calls;
  bool Open() override { calls << "Open " + FileName; return true; }
  bool Play() override { calls << "Play"; return true; }
  bool Pause() override { calls << "Pause"; return true; }
  bool Stop() override { calls << "Stop"; return true; }
  void Close() override { calls << "Close"; }
};

class AudioTitlesTest : public ProductionTest {
 protected:
  void SetUp() override {
    ProductionTest::SetUp();
    makeSlideshow("Archive_0003", "Musik", {"a.jpg"});
    mf->OpenArchive("Archive_0003");
    folder = mf->SlideshowFolder();
    delete mf->MediaPlayer1;
    player = new FakePlayer(mf);
    mf->MediaPlayer1 = player;
    source = app.path() + "/source/";
  }
  QString audioNames() {
    QStringList out;
    for (const QString& p : listTexts(mf->AudioListBox)) out << QFileInfo(p).fileName();
    return out.join(",");
  }
  void select(int row) {
    mf->AudioListBox->clearSelection();
    mf->AudioListBox->item(row)->setSelected(true);
  }
  QString folder, source;
  FakePlayer* player = nullptr;
};
}  // namespace

TEST_F(AudioTitlesTest, AddsOnlyCdQualityFiles) {
  writeText(source + "good.wav", waveBytes(44100, 2));
  writeText(source + "high.wav", waveBytes(48000, 2));
  writeText(source + "mono.wav", waveBytes(44100, 1));
  writeText(source + "broken.mp3", QByteArray(3000, '\x01'));
  prompter.answerFile(source + "good.wav").answerFile(source + "high.wav").answerFile(source + "mono.wav")
      .answerFile(source + "broken.mp3");
  for (int i = 0; i < 4; ++i) mf->OpenAudioBitBtnClick();
  EXPECT_EQ(audioNames(), "good.wav");
  EXPECT_EQ(testsupport::readBytes(folder + "good.wav"), waveBytes(44100, 2));
  EXPECT_FALSE(QFileInfo::exists(folder + "high.wav"));
  const QStringList messages = prompter.messageTexts();
  ASSERT_EQ(messages.size(), 3);
  for (const QString& m : messages.mid(0, 2)) EXPECT_TRUE(m.contains(GetLanguageText(10013)));
  EXPECT_TRUE(messages[0].contains("high.wav"));
  // A file that is no audio at all is called so, not a wrong format, and without a raw reason.
  EXPECT_EQ(messages[2], GetLanguageText(10370).arg("broken.mp3"));
  EXPECT_FALSE(messages[2].contains(GetLanguageText(10013)));
  EXPECT_TRUE(messages[2].contains(QString::fromUtf8("keine Audiodatei")));
}

// What is said about a file the probe cannot use, by what the file is.
TEST_F(AudioTitlesTest, FilesThatAreNoUsableAudioAreNamedForWhatTheyAre) {
  writeText(source + "notiz.wav", "Einkaufsliste: Brot, Milch");
  writeText(source + "bild.mp3", QByteArray(5000, 'x'));
  writeText(source + "mono.wav", waveBytes(44100, 1));
  const struct {
    const char* name;
    int id;
    const char* why;  // the reason line of an unreadable file
  } cases[] = {{"notiz.wav", 10370, ""}, {"bild.mp3", 10370, ""}, {"mono.wav", 10013, ""},
               {"fehlt.wav", 10371, "Grund: fehlt"}};
  for (const auto& c : cases) {
    prompter = kalvora::ScriptedPrompter();
    prompter.answerFile(source + c.name);
    mf->OpenAudioBitBtnClick();
    ASSERT_EQ(prompter.messageTexts().size(), 1) << c.name;
    const QString m = prompter.messageTexts()[0];
    if (c.id == 10013) EXPECT_TRUE(m.contains(GetLanguageText(10013))) << c.name;
    else if (*c.why) EXPECT_EQ(m, GetLanguageText(c.id).arg(c.name) + "\n" + QString::fromUtf8(c.why)) << c.name;
    else EXPECT_EQ(m, GetLanguageText(c.id).arg(c.name)) << c.name;
    EXPECT_FALSE(m.contains("Can not") || m.contains("wave file") || m.contains("does not exist")) << m.toStdString();
  }
  EXPECT_EQ(mf->AudioListBox->count(), 0);
}

// A music file whose name looks like mark-up is named in a real message box as it stands: the
// box shows its text as plain text, never as large red letters hiding the real name; a line
// break in a name shows as "\n", never as a line of its own.
TEST_F(AudioTitlesTest, AMarkUpNameIsShownAsItStands) {
  const struct {
    QString name, shown;
  } cases[] = {{"<font size=7 color=red>Achtung! Rufen Sie 0900-123 an<br>.mp3",
                "<font size=7 color=red>Achtung! Rufen Sie 0900-123 an<br>.mp3"},
               {"Titel\nDie Datei ist gut.mp3", "Titel\\nDie Datei ist gut.mp3"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shown.toStdString());
    writeText(source + c.name, QByteArray(5000, 'x'));
    testsupport::RealMessageBoxes boxes;
    boxes.answerFile(source + c.name);
    kalvora::PrompterScope scope(boxes);
    mf->OpenAudioBitBtn->click();
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].format, Qt::PlainText);
    EXPECT_EQ(boxes.boxes[0].text, shelltest::shippedText(10370).arg(c.shown));
    EXPECT_EQ(boxes.boxes[0].title, "Kalvora Plus");
    EXPECT_EQ(mf->AudioListBox->count(), 0);
  }
}

namespace {
// A FIFO for a test: a reader that blocks on it is freed after a while (it then reads an empty
// file), and freed() tells that one did block: a safety net, so a fault shows as a failure.
class WatchedFifo {
 public:
  explicit WatchedFifo(const QString& path) : path_(QFile::encodeName(path)) {
    made_ = mkfifo(path_.constData(), 0644) == 0;
    watch_ = std::thread([this] {
      std::unique_lock lock(mutex_);
      auto wait = std::chrono::seconds(30);
      while (!cv_.wait_for(lock, wait, [this] { return done_; })) {
        const int fd = ::open(path_.constData(), O_WRONLY | O_NONBLOCK);  // fails without a reader
        if (fd >= 0) {
          freed_ = true;
          ::close(fd);
        }
        wait = std::chrono::seconds(1);
      }
    });
  }
  ~WatchedFifo() {
    {
      std::lock_guard lock(mutex_);
      done_ = true;
    }
    cv_.notify_all();
    watch_.join();
  }
  bool made() const { return made_; }
  bool freed() const { return freed_; }

 private:
  QByteArray path_;
  bool made_ = false;
  std::atomic<bool> freed_{false};
  std::mutex mutex_;
  std::condition_variable cv_;
  bool done_ = false;
  std::thread watch_;
};

// A 44.1 kHz stereo 16-bit WAV in the extensible form; the extension's sub-format GUID names
// subTag (KSDATAFORMAT_SUBTYPE_...), or the extension has only its first six bytes.
QByteArray extensibleWave(int subTag, bool guid) {
  QByteArray b;
  auto u16 = [&](quint16 v) { b.append(char(v & 0xFF)).append(char(v >> 8)); };
  auto u32 = [&](quint32 v) { u16(quint16(v & 0xFFFF)); u16(quint16(v >> 16)); };
  const quint16 cb = guid ? 22 : 6;
  const quint32 data = 400;
  b += "RIFF";
  u32(4 + 8 + 18 + cb + 8 + data);
  b += "WAVEfmt ";
  u32(18 + cb);
  u16(0xFFFE);
  u16(2);
  u32(44100);
  u32(176400);
  u16(4);
  u16(16);
  u16(cb);
  u16(16);  // valid bits
  u32(3);   // front left and right
  if (guid) {
    u16(quint16(subTag));
    b += QByteArray("\x00\x00\x00\x00\x10\x00\x80\x00\x00\xAA\x00\x38\x9B\x71", 14);
  }
  b += "data";
  u32(data);
  return b + QByteArray(data, '\0');
}
}  // namespace

// Extensible WAVs: PCM in them is added; one that names no sub-format or another is refused with
// the reason, as the production would refuse it.
TEST_F(AudioTitlesTest, ExtensibleWavesAreAddedOnlyWithPcmInThem) {
  writeText(source + "pcm.wav", extensibleWave(1, true));
  writeText(source + "sechs.wav", extensibleWave(1, false));
  writeText(source + "adpcm.wav", extensibleWave(2, true));
  prompter.answerFile(source + "pcm.wav").answerFile(source + "sechs.wav").answerFile(source + "adpcm.wav");
  for (int i = 0; i < 3; ++i) mf->OpenAudioBitBtnClick();
  EXPECT_EQ(audioNames(), "pcm.wav");
  const QString refusal = QString::fromUtf8(
      "Die Datei \"%1\" ist eine WAV-Datei, deren Tondaten weder PCM noch Gleitkommazahlen sind; sie kann "
      "nicht als Musik der Diashow verwendet werden.");
  EXPECT_EQ(prompter.messageTexts(), (QStringList{refusal.arg("sechs.wav"), refusal.arg("adpcm.wav")}));
}

// A name that turns the text around and breaks the line is named escaped, on its line, in the
// real box: the refusal of a WAV nothing decodes, and a copy the slideshow folder does not take.
TEST_F(AudioTitlesTest, AnUnrulyNameKeepsToItsLineInTheRealBox) {
  const QString name = QString::fromUtf8("Lied\u202Evaw.3pm\nDie Datei ist gut.wav");
  const QString shown = "Lied\\u202evaw.3pm\\nDie Datei ist gut.wav";
  const struct {
    const char* what;
    QByteArray bytes;
    QString message;
  } cases[] = {
      {"refused", extensibleWave(2, true),
       QString::fromUtf8("Die Datei \"%1\" ist eine WAV-Datei, deren Tondaten weder PCM noch Gleitkommazahlen "
                         "sind; sie kann nicht als Musik der Diashow verwendet werden.")
           .arg(shown)},
      {"not copied", waveBytes(44100, 2),
       "Die Audiodatei konnte nicht in die Diashow kopiert werden: " + source + shown +
           "\nGrund: keine Berechtigung zum Schreiben"},
  };
  QDir().mkpath(source);
  ASSERT_TRUE(testsupport::OpenWayTo(app.path(), source));
  ASSERT_TRUE(testsupport::OpenWayTo(fakeHome.path(), folder));  // readable, not writable
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    writeText(source + name, c.bytes);
    testsupport::RealMessageBoxes boxes;
    boxes.answerFile(source + name);
    kalvora::PrompterScope scope(boxes);
    {
      testsupport::AsOrdinaryUser user;
      mf->OpenAudioBitBtn->click();
    }
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text.toStdString(), c.message.toStdString());
    EXPECT_EQ(mf->AudioListBox->count(), 0);
  }
}

// A FIFO under a title's name is no file to read: it is called so at once, never waited on.
TEST_F(AudioTitlesTest, AFifoNamedAsATitleIsUnreadableWithoutWaiting) {
  for (const char* name : {"lied.mp3", "lied.wav"}) {
    SCOPED_TRACE(name);
    prompter = kalvora::ScriptedPrompter();
    QFile::remove(source + name);
    QDir().mkpath(source);
    WatchedFifo fifo(source + name);
    ASSERT_TRUE(fifo.made());
    prompter.answerFile(source + name);
    mf->OpenAudioBitBtnClick();
    EXPECT_FALSE(fifo.freed()) << "the check waited on the FIFO";
    EXPECT_EQ(prompter.messageTexts(),
              QStringList{QString::fromUtf8("Die Datei \"%1\" kann nicht gelesen werden.\nGrund: keine gewöhnliche "
                                            "Datei")
                              .arg(name)});
    EXPECT_EQ(mf->AudioListBox->count(), 0);
  }
}

// A music file the user may not read is called so, for the user it is (root reads everything).
TEST_F(AudioTitlesTest, AMusicFileWithoutReadPermissionSaysSo) {
  writeText(source + "privat.mp3", QByteArray(3000, '\x01'));
  ASSERT_TRUE(QFile::setPermissions(source + "privat.mp3", QFileDevice::WriteOwner));
  ASSERT_TRUE(testsupport::GiveToOrdinaryUser(source));
  ASSERT_TRUE(testsupport::OpenWayTo(app.path(), source));
  prompter.answerFile(source + "privat.mp3");
  {
    testsupport::AsOrdinaryUser user;
    mf->OpenAudioBitBtnClick();
  }
  EXPECT_EQ(prompter.messageTexts(),
            QStringList{QString::fromUtf8("Die Datei \"privat.mp3\" kann nicht gelesen werden.\nGrund: keine "
                                          "Berechtigung zum Lesen")});
  EXPECT_EQ(mf->AudioListBox->count(), 0);
}

// The slideshow folder, gone meanwhile, cannot be made again: the message names it and why.
TEST_F(AudioTitlesTest, ASlideshowFolderThatCannotBeMadeIsToldWithTheReason) {
  writeText(source + "gut.wav", waveBytes(44100, 2));
  ASSERT_TRUE(QDir().rename(folder, root + "Woanders"));
  ASSERT_TRUE(testsupport::GiveToOrdinaryUser(app.path()));
  ASSERT_TRUE(testsupport::GiveToOrdinaryUser(fakeHome.path()));
  ASSERT_TRUE(QFile::setPermissions(root, QFile::ReadOwner | QFile::ExeOwner));
  prompter.answerFile(source + "gut.wav");
  {
    testsupport::AsOrdinaryUser user;
    mf->OpenAudioBitBtn->click();
  }
  QFile::setPermissions(root, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  EXPECT_EQ(prompter.messageTexts(),
            QStringList{"Ordner konnte nicht angelegt werden:\n" + folder + "\nGrund: keine Berechtigung zum Schreiben"});
  EXPECT_EQ(mf->AudioListBox->count(), 0);
}

TEST_F(AudioTitlesTest, ANameTakenAlreadyIsReplacedOnYesAndKeptBesideOnNo) {
  writeText(folder + "song.wav", waveBytes(44100, 2, 10));
  mf->RefreshAudioList();
  writeText(source + "song.wav", waveBytes(44100, 2, 20));
  prompter.answerFile(source + "song.wav").answerMessage(kalvora::mrYes);
  mf->OpenAudioBitBtnClick();
  EXPECT_EQ(testsupport::readBytes(folder + "song.wav"), waveBytes(44100, 2, 20));
  EXPECT_EQ(mf->AudioListBox->count(), 1);
  prompter.answerFile(source + "song.wav").answerMessage(kalvora::mrNo);
  mf->OpenAudioBitBtnClick();
  ASSERT_EQ(mf->AudioListBox->count(), 2);
  const QString added = QFileInfo(mf->AudioListBox->item(1)->text()).fileName();
  EXPECT_TRUE(QRegularExpression("^\\d+_song\\.wav$").match(added).hasMatch()) << added.toStdString();
  EXPECT_TRUE(QFileInfo(folder + added).isFile());
}

TEST_F(AudioTitlesTest, ListingWarnsAboutOtherFormatsButKeepsThem) {
  writeText(folder + "b.wav", waveBytes(48000, 2));
  writeText(folder + "a.mp3", QByteArray("ID3"));
  writeText(folder + "c.WAV", waveBytes(44100, 2));
  mf->RefreshAudioList();
  EXPECT_EQ(audioNames(), "a.mp3,b.wav,c.WAV");
  EXPECT_EQ(prompter.messageTexts().size(), 2);
}

namespace {
// Real boxes, each with the page of the main window it showed over.
class BoxesOverPages : public testsupport::RealMessageBoxes {
 public:
  explicit BoxesOverPages(TMainForm* form) : form_(form) {}
  int message(kalvora::MsgKind kind, const QString& title, const QString& text, int buttons) override {
    QTabWidget* tabs = form_->PageControl1;
    pages << tabs->tabText(tabs->currentIndex()) + (tabs->isTabVisible(tabs->currentIndex()) ? "" : " (hidden)");
    return RealMessageBoxes::message(kind, title, text, buttons);
  }
  QStringList pages;

 private:
  TMainForm* form_;
};
}  // namespace

// A title of another format put into the folder by hand: "Diashow erzeugen" warns once, over the
// settings page, and the slideshow is made, as the warning (which only warns) lets it be.
TEST_F(AudioTitlesTest, DiashowErzeugenWarnsOnceAndGoesOn) {
  KV_NEED_TOOL("lame");
  mf->show();
  mf->Diashowerstellen1->trigger();
  ASSERT_EQ(mf->PageControl1->currentWidget(), mf->TabSheet3);
  writeText(source + "leise.wav", waveBytes(22050, 1, 22050));
  const testsupport::ChildRun lame = testsupport::RunChild(
      QStandardPaths::findExecutable("lame"), {"--quiet", "-m", "m", "--resample", "22.05", source + "leise.wav", folder + "leise.mp3"});
  ASSERT_TRUE(lame.exited && lame.exitCode == 0) << lame.log.toStdString();
  BoxesOverPages boxes(mf);
  {
    kalvora::PrompterScope scope(boxes);
    QTest::mouseClick(mf->MakeDiashowBitBtn, Qt::LeftButton);
  }
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].text.toStdString(),
            "Die Audiodatei leise.mp3 hat nicht das benötigte Format.\n\n"
            "Es können nur Dateien mit 44100 Hz und Stereo verwendet werden.\n\n"
            "Bitte wandeln Sie die Datei mit einem Audioprogramm in dieses Format um.");
  EXPECT_EQ(boxes.pages, QStringList{"Einstellungen Diashow"});
  // Made: the closing hint showed (closed as Escape closes it), the player started, and the
  // window is back at the pictures with the title in its numbered place.
  EXPECT_TRUE(modal.shown.contains("AnweisungForm")) << modal.shown.join("|").toStdString();
  EXPECT_FALSE(prodtest::g_started.isEmpty());
  EXPECT_EQ(mf->PageControl1->currentWidget(), mf->TabSheet1);
  EXPECT_FALSE(mf->PageControl1->isTabVisible(mf->PageControl1->indexOf(mf->TabSheet3)));
  EXPECT_EQ(audioNames(), "Audio001.mp3");
}

// A title whose file cannot be removed stays in the list, and the user is told why.
TEST_F(AudioTitlesTest, ATitleThatCannotBeRemovedStaysAndSaysWhy) {
  writeText(folder + "lied.wav", waveBytes(44100, 2));
  mf->show();
  mf->Diashowerstellen1->trigger();
  ASSERT_EQ(audioNames(), "lied.wav");
  QTest::mouseClick(mf->AudioListBox->viewport(), Qt::LeftButton, {},
                    mf->AudioListBox->visualItemRect(mf->AudioListBox->item(0)).center());
  ASSERT_TRUE(testsupport::GiveToOrdinaryUser(fakeHome.path()));
  ASSERT_TRUE(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));
  prompter.answerMessage(kalvora::mrYes);
  {
    testsupport::AsOrdinaryUser user;
    QTest::mouseClick(mf->DeleteAudioBitBtn, Qt::LeftButton);
  }
  QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  EXPECT_EQ(prompter.messageTexts(),
            (QStringList{QString::fromUtf8("Möchten Sie den markierten Titel wirklich entfernen?"),
                         "Der Titel konnte nicht entfernt werden:\nlied.wav\nGrund: keine Berechtigung zum Schreiben"}));
  EXPECT_EQ(audioNames(), "lied.wav");
  EXPECT_TRUE(QFileInfo::exists(folder + "lied.wav"));
}

TEST_F(AudioTitlesTest, DragOrderBecomesTheNumbering) {
  for (const char* n : {"a.wav", "b.mp3", "c.mp3"}) writeText(folder + n, QByteArray(n));
  // A file already bearing a target name and one with the temporary prefix are not lost.
  writeText(folder + "Audio002.wav", "two");
  writeText(folder + "_F_a.wav", "leftover");
  mf->RefreshAudioList();
  ASSERT_EQ(audioNames(), "_F_a.wav,a.wav,Audio002.wav,b.mp3,c.mp3");
  // Drag into the order b.mp3, a.wav, c.mp3, _F_a.wav, Audio002.wav.
  mf->AudioListBoxMouseDown(3);
  mf->AudioListBoxDragDrop(0);
  mf->AudioListBoxMouseDown(4);
  mf->AudioListBoxDragDrop(3);
  mf->AudioListBoxMouseDown(1);
  mf->AudioListBoxDragDrop(3);
  mf->AudioListBoxMouseDown(-1);
  mf->AudioListBoxDragDrop(0);  // nothing pressed: no move
  ASSERT_EQ(audioNames(), "b.mp3,a.wav,c.mp3,_F_a.wav,Audio002.wav");

  mf->RenumberAudioFiles();
  EXPECT_EQ(audioNames(), "Audio001.mp3,Audio002.wav,Audio003.mp3,Audio004.wav,Audio005.wav");
  EXPECT_EQ(testsupport::readBytes(folder + "Audio001.mp3"), "b.mp3");
  EXPECT_EQ(testsupport::readBytes(folder + "Audio002.wav"), "a.wav");
  EXPECT_EQ(testsupport::readBytes(folder + "Audio003.mp3"), "c.mp3");
  EXPECT_EQ(testsupport::readBytes(folder + "Audio004.wav"), "leftover");
  EXPECT_EQ(testsupport::readBytes(folder + "Audio005.wav"), "two");
  EXPECT_TRUE(player->calls.contains("Close"));
}

TEST_F(AudioTitlesTest, PlayerButtonsNeedALineAndReachThePlayer) {
  mf->PlayBitBtnClick();
  mf->PauseBitBtnClick();
  mf->StopBitBtnClick();
  mf->InfoBitBtnClick();
  mf->DeleteAudioBitBtnClick();
  EXPECT_EQ(prompter.messageTexts(), (QStringList{GetLanguageText(10023), GetLanguageText(10023),
                                                   GetLanguageText(10023), GetLanguageText(10023),
                                                   GetLanguageText(10018)}));
  EXPECT_TRUE(player->calls.isEmpty());
  writeText(folder + "x.wav", waveBytes(44100, 2));
  mf->RefreshAudioList();
  select(0);
  mf->AudioListBoxClick();
  EXPECT_EQ(player->FileName, folder + "x.wav");
  mf->PlayBitBtnClick();
  mf->PauseBitBtnClick();
  mf->StopBitBtnClick();
  EXPECT_EQ(player->calls, (QStringList{"Open " + folder + "x.wav", "Play", "Pause", "Stop"}));
  prompter.answerMessage(kalvora::mrYes);
  mf->DeleteAudioBitBtnClick();
  EXPECT_EQ(mf->AudioListBox->count(), 0);
  EXPECT_FALSE(QFileInfo::exists(folder + "x.wav"));
}

TEST_F(AudioTitlesTest, InfoShowsTheAudioWindowWithoutBlocking) {
  writeText(folder + "x.wav", waveBytes(44100, 2));
  mf->RefreshAudioList();
  select(0);
  mf->InfoBitBtnClick();
  TCheckAudioForm* info = CheckAudioForm;
  EXPECT_TRUE(info->isVisible());
  EXPECT_EQ(info->FSampleRate, "44100");
  // A file added while the window shows is probed by it, and the window goes on showing the
  // selected title.
  const QString source = home() + "Musik/";
  writeText(source + "mono.wav", waveBytes(44100, 1));
  prompter.answerFile(source + "mono.wav");
  mf->OpenAudioBitBtnClick();
  ASSERT_EQ(prompter.messageTexts().size(), 1);  // refused: one channel only
  EXPECT_EQ(info->FFileName, folder + "x.wav");
  EXPECT_EQ(info->FChannelMode, "STEREO");
  EXPECT_EQ(info->WavChannelModeEdit->text(), "Joint Stereo");
  info->hide();
}

// The information window shown beside the list follows the selected title, leaves the Info
// button free and closes with Escape.
TEST_F(AudioTitlesTest, InfoWindowFollowsTheSelectionAndClosesWithEscape) {
  KV_NEED_TOOL("ffmpeg");
  const testsupport::ChildRun ffmpeg =
      testsupport::RunChild("ffmpeg", {"-loglevel", "error", "-y", "-f", "lavfi", "-i", "sine=frequency=440:duration=1",
                                       "-ac", "2", "-ar", "44100", "-b:a", "128k", folder + "lied.mp3"});
  ASSERT_TRUE(ffmpeg.succeeded() && QFileInfo::exists(folder + "lied.mp3"))
      << "ffmpeg cannot write an MP3 file: " << ffmpeg.why();
  writeText(folder + "welle.wav", waveBytes(44100, 2, 44100));
  mf->show();
  mf->Diashowerstellen1Click();  // the slideshow settings page lists the titles
  ASSERT_EQ(mf->PageControl1->currentWidget(), mf->TabSheet3);
  ASSERT_EQ(audioNames(), "lied.mp3,welle.wav");
  auto clickRow = [this](int row) {
    QTest::mouseClick(mf->AudioListBox->viewport(), Qt::LeftButton, {},
                      mf->AudioListBox->visualItemRect(mf->AudioListBox->item(row)).center());
  };
  TCheckAudioForm* info = CheckAudioForm;
  clickRow(0);
  QTest::mouseClick(mf->InfoBitBtn, Qt::LeftButton);
  ASSERT_TRUE(info->isVisible());
  EXPECT_EQ(info->Label1->text(), "MP3 File");
  EXPECT_EQ(info->SampleRateEdit->text(), "44100 Hz");
  const QRect button(mf->InfoBitBtn->mapToGlobal(QPoint(0, 0)), mf->InfoBitBtn->size());
  EXPECT_FALSE(info->frameGeometry().intersects(button));
  // Another title selected while the window shows: the window shows that title.
  clickRow(1);
  EXPECT_TRUE(info->isVisible());
  EXPECT_EQ(info->FFileName, folder + "welle.wav");
  EXPECT_EQ(info->Label1->text(), "WAV File");
  EXPECT_EQ(info->WavSampleRateEdit->text(), "44100 Hz");
  EXPECT_FALSE(info->frameGeometry().intersects(button));
  // Escape, as the user presses it: to the window that has the keyboard.
  KV_WAIT_FOR(QApplication::activeWindow() == info, 60000);
  QTest::keyClick(QApplication::activeWindow(), Qt::Key_Escape);
  EXPECT_FALSE(info->isVisible());
  EXPECT_TRUE(prompter.messageTexts().isEmpty()) << prompter.messageTexts().join("\n").toStdString();
}

namespace {
// The state letter of a process ('T' while stopped), from /proc.
char processState(qint64 pid) {
  QFile stat(QString("/proc/%1/stat").arg(pid));
  if (!stat.open(QIODevice::ReadOnly)) return '?';
  const QByteArray line = stat.readAll();
  const int close = line.lastIndexOf(')');
  return close > 0 && close + 2 < line.size() ? line.at(close + 2) : '?';
}
}  // namespace

// Pause holds the title; a second Pause or Abspielen plays on in the same process rather than
// from the beginning.
TEST_F(AudioTitlesTest, PauseHoldsAndPauseOrPlayGoOn) {
  KV_NEED_TOOL("ffplay");
  qputenv("SDL_AUDIODRIVER", "dummy");  // no sound device needed
  delete mf->MediaPlayer1;
  auto* real = new TFfplayMediaPlayer(mf);
  mf->MediaPlayer1 = real;
  player = nullptr;
  writeText(folder + "lang.wav", waveBytes(44100, 2, 44100 * 60));
  mf->RefreshAudioList();
  select(0);
  mf->AudioListBoxClick();
  QTest::mouseClick(mf->PlayBitBtn, Qt::LeftButton);
  const qint64 pid = real->ProcessId();
  ASSERT_GT(pid, 0);
  // Running or sleeping: alive and not stopped.
  const auto playing = [&] {
    const char state = processState(pid);
    return state == 'R' || state == 'S' || state == 'D';
  };
  KV_WAIT_FOR(playing(), 60000);
  const struct {
    QPushButton* button;
    bool stopped;
  } steps[] = {{mf->PauseBitBtn, true}, {mf->PauseBitBtn, false}, {mf->PauseBitBtn, true}, {mf->PlayBitBtn, false}};
  for (const auto& s : steps) {
    QTest::mouseClick(s.button, Qt::LeftButton);
    EXPECT_EQ(real->ProcessId(), pid) << s.button->objectName().toStdString();
    SCOPED_TRACE(s.button->objectName().toStdString());
    if (s.stopped) {
      KV_WAIT_FOR(processState(pid) == 'T', 60000);
    } else {
      KV_WAIT_FOR(playing(), 60000);
    }
  }
  QTest::mouseClick(mf->StopBitBtn, Qt::LeftButton);
  EXPECT_EQ(real->ProcessId(), 0);
  qunsetenv("SDL_AUDIODRIVER");
}

// Without ffplay the preview cannot start, and says so in the user's language.
TEST_F(AudioTitlesTest, APreviewThatCannotStartSaysWhy) {
  delete mf->MediaPlayer1;
  mf->MediaPlayer1 = new TFfplayMediaPlayer(mf);
  player = nullptr;
  writeText(folder + "lang.wav", waveBytes(44100, 2, 4410));
  mf->RefreshAudioList();
  select(0);
  mf->AudioListBoxClick();
  const QByteArray path = qgetenv("PATH");
  qputenv("PATH", app.path().toUtf8());  // no ffplay there
  QTest::mouseClick(mf->PlayBitBtn, Qt::LeftButton);
  qputenv("PATH", path);
  EXPECT_EQ(prompter.messageTexts(),
            QStringList{"Das Programm konnte nicht gestartet werden:\nffplay\n\nDie Programmdatei fehlt."});
}

TEST_F(AudioTitlesTest, WithoutARipperTheDriverNoticeShows) {
  mf->FRipperProgram = "kalvora-no-such-ripper";
  QString notice;
  modal.handlers["NoDriverForm"] = [&](QWidget* w) { notice = w->findChild<QLabel*>("InfoLabel")->text(); };
  mf->StartRipper();
  EXPECT_EQ(modal.shown, QStringList{"NoDriverForm"});
  EXPECT_EQ(notice, GetLanguageText(10204));
  EXPECT_FALSE(QFileInfo::exists(appDir + "Ripper.ini"));
}

TEST_F(AudioTitlesTest, TheRipperWritesItsTracksIntoTheSlideshow) {
  // A stand-in ripper: writes one CD track where it is started.
  const QString ripper = app.path() + "/ripper.sh";
  QByteArray track = waveBytes(44100, 2);
  writeText(app.path() + "/track.bin", track);
  writeText(ripper, "#!/bin/sh\ncp \"" + app.path().toUtf8() + "/track.bin\" track01.cdda.wav\n");
  QFile::setPermissions(ripper, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  mf->FRipperProgram = ripper;
  mf->StartRipper();
  KV_WAIT_FOR(mf->StartRipperBitBtn->isEnabled(), 120000);
  const kalvora::IniFile ini(appDir + "Ripper.ini");
  EXPECT_EQ(ini.readString("SETTINGS", "DiskPath"), root);
  EXPECT_EQ(ini.readString("SETTINGS", "DiashowDir"), "Archive_0003");
  EXPECT_EQ(audioNames(), "track01.cdda.wav");
  EXPECT_TRUE(prompter.messageTexts().isEmpty());
}

// A line shows the file name and, when it differs, the original title after a dash.
TEST(AudioTitleLine, TheTitleFollowsOnlyWhenItDiffers) {
  QListWidget list;
  struct Row { const char* path; const char* title; const char* shown; } rows[] = {
      {"/m/Audio001.wav", "Bumble Bee.wav", "Audio001.wav  –  Bumble Bee.wav"},
      {"/m/Audio002.wav", "Audio002.wav", "Audio002.wav"},
      {"/m/Audio003.wav", "", "Audio003.wav"},
  };
  for (const Row& r : rows) {
    auto* item = new QListWidgetItem(QString::fromUtf8(r.path), &list);
    item->setData(kAudioTitleRole, QString::fromUtf8(r.title));
    EXPECT_EQ(AudioTitleDelegate::LineText(list.model()->index(list.row(item), 0)), QString::fromUtf8(r.shown));
  }
}
