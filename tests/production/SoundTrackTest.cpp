// The sound track of a production: titles probed, MP3 decoded by lame (a recording stand-in,
// and the real program on an MP3 made at build time), WAV copied, the parts joined to
// "Input.wav" of the slideshow's length, checked with ffprobe.

#include "OutsideTool.h"
#include "AudioFixture.h"
#include "LameOnPath.h"
#include "SoundTrack.h"
#include "fWave.h"
#include "waveio.h"

using namespace audiotest;

namespace {
class SoundTrackTest : public AudioTest {
 protected:
  void SetUp() override {
    AudioTest::SetUp();
    music = tmp.path() + "/Meine Musik 'alt'/";
    work = tmp.path() + "/enc oder's \"Ordner\"/";
    QDir().mkpath(music);
    QDir().mkpath(work);
    host.WriteLog = [this](const QString& s) { log << s; };
    host.SetMemo = [this](const QString& s) { memo << s; };
    track = std::make_unique<TSoundTrack>(host);
    track->FEncoderFolder = work;
  }
  QString title(const QString& name, const QByteArray& bytes) {
    const QString path = music + name;
    EXPECT_TRUE(write(path, bytes));
    track->FAudioList << path;
    return path;
  }
  // A stand-in for lame on the path, recording its arguments and folder, then running body.
  void fakeLame(const QByteArray& body) {
    lame.reset();  // the last one's PATH back first
    lame = std::make_unique<videotest::LameOnPath>(body);
  }
  QStringList recordedArgs() {
    QStringList out;
    for (const QByteArray& a : testsupport::readBytes(lame->file("args")).split('\0')) out << QString::fromUtf8(a);
    if (!out.isEmpty() && out.last().isEmpty()) out.removeLast();
    return out;
  }
  qint64 inputFrames() {
    TFileWaveStream in(work + "Input.wav", nullptr);
    return in.Length();
  }
  QString formatMessage(const QString& name) {
    return GetLanguageText(10012) + " " + name + " " + GetLanguageText(10013) + "\n\n" + GetLanguageText(10014) +
           "\n\n" + GetLanguageText(10015);
  }

  QString music, work;
  QStringList log, memo;
  TSoundTrackHost host;
  std::unique_ptr<TSoundTrack> track;
  TWaveForm waveForm;
  std::unique_ptr<videotest::LameOnPath> lame;
};
}  // namespace

TEST(SoundSeconds, RunningTimePlusFour) {
  EXPECT_EQ(TSoundTrack::SoundSeconds(10, 5, false, 0, 25), 54);
  EXPECT_EQ(TSoundTrack::SoundSeconds(10, 5, true, 131, 25), 59);
  EXPECT_EQ(TSoundTrack::SoundSeconds(5, 2, true, 96, 25), 18);
  EXPECT_EQ(TSoundTrack::SoundSeconds(3, 2.5, false, 0, 25), 12);  // 7.5 rounds to 8
  EXPECT_EQ(TSoundTrack::SoundSeconds(5, 2.5, false, 0, 25), 16);  // 12.5 rounds to 12
  EXPECT_EQ(TSoundTrack::SoundSeconds(0, 5, false, 0, 25), 4);
}

TEST_F(SoundTrackTest, AThirtySecondTitleIsRepeatedAndCut) {
  title("Lied 1.wav", wave(44100, 2, 30 * 44100));
  ASSERT_TRUE(track->PrepareTitles());
  EXPECT_TRUE(QFileInfo::exists(work + "Inp001.wav"));
  EXPECT_TRUE(log.contains("     Fertig: Inp001.wav wurde kopiert"));
  ASSERT_TRUE(track->MakeSoundTrack(54, &waveForm));
  EXPECT_EQ(inputFrames(), 2383000);  // the second pass ends on the first block reaching 2 381 400
  EXPECT_EQ(QFileInfo(work + "Input.wav").size(), 46 + 4 * 2383000);
  EXPECT_FALSE(QFileInfo::exists(work + "Inp001.wav"));
  EXPECT_TRUE(log.contains("     Audio: 54 sec"));
  EXPECT_EQ(log.count("     read audio Inp001.wav"), 2);
  EXPECT_TRUE(memo.contains("Audio createdInput.wav"));
  if (testsupport::UseTool("ffprobe")) {
    const auto p = probe(work + "Input.wav");
    EXPECT_EQ(p["codec_name"], "pcm_s16le");
    EXPECT_EQ(p["duration_ts"], "2383000");
  }
  // The repeat starts again at the first sample.
  const QByteArray out = testsupport::readBytes(work + "Input.wav");
  EXPECT_EQ(out.mid(46 + 4 * 30 * 44100, 4000), samples(1000, 2, 16));
}

TEST_F(SoundTrackTest, TwoTitlesOfFortySecondsAreNotRepeated) {
  title("a.wav", wave(44100, 2, 40 * 44100));
  title("Musik.ogg", QByteArray("OggS"));  // passed over silently
  title("b.WAV", wave(44100, 2, 40 * 44100));
  ASSERT_TRUE(track->PrepareTitles());
  EXPECT_TRUE(QFileInfo::exists(work + "Inp001.wav"));
  EXPECT_FALSE(QFileInfo::exists(work + "Inp002.wav"));
  EXPECT_TRUE(QFileInfo::exists(work + "Inp003.wav"));
  ASSERT_TRUE(track->MakeSoundTrack(54, &waveForm));
  EXPECT_EQ(inputFrames(), 2384000);
  EXPECT_EQ(log.count("     read audio Inp001.wav"), 1);
  EXPECT_EQ(log.count("     read audio Inp003.wav"), 1);
  EXPECT_TRUE(prompter.messageTexts().isEmpty());
}

TEST_F(SoundTrackTest, OtherSampleFormatsBecomeSixteenBitPcm) {
  title("acht bit.wav", wave(44100, 2, 4 * 44100, 8));
  title("float.wav", wave(44100, 2, 4 * 44100, 32, true));
  title("24 bit.wav", wave(44100, 2, 2 * 44100, 24));
  ASSERT_TRUE(track->PrepareTitles());
  ASSERT_TRUE(track->MakeSoundTrack(10, &waveForm));
  EXPECT_EQ(inputFrames(), 10 * 44100);
  if (testsupport::UseTool("ffprobe")) {
    const auto p = probe(work + "Input.wav");
    EXPECT_EQ(p["codec_name"], "pcm_s16le");
    EXPECT_EQ(p["sample_rate"], "44100");
    EXPECT_EQ(p["channels"], "2");
    EXPECT_EQ(p["bits_per_sample"], "16");
    EXPECT_NEAR(p["duration"].toDouble(), 10.0, 0.001);
  }
  // Each part keeps its samples, scaled to 16 bits.
  const QByteArray out = testsupport::readBytes(work + "Input.wav").mid(46);
  auto at = [&](qint64 frame, int channel) {
    return qint16(quint16(uchar(out[int(frame * 4 + channel * 2)]) | uchar(out[int(frame * 4 + channel * 2 + 1)]) << 8));
  };
  for (qint64 f : {qint64(100), qint64(4 * 44100 + 100), qint64(8 * 44100 + 100)})
    for (int c : {0, 1}) {
      const qint64 local = f % (4 * 44100);
      EXPECT_NEAR(at(f, c), sampleAt(local, c) * 32767, 300) << f << " " << c;
    }
}

TEST_F(SoundTrackTest, WrongFormatsStopTheRunWithTheMessage) {
  title("gut.wav", wave(44100, 2, 44100));
  title("hoch.mp3", frames(QByteArray("\xFF\xFB\x94\x64", 4), 384, 300));  // 48 kHz
  title("danach.wav", wave(44100, 2, 44100));
  fakeLame("exit 0");
  EXPECT_FALSE(track->PrepareTitles());
  EXPECT_EQ(prompter.messageTexts(), QStringList{formatMessage("hoch.mp3")});
  EXPECT_TRUE(QFileInfo::exists(work + "Inp001.wav"));  // the run's failure block clears it
  EXPECT_FALSE(QFileInfo::exists(work + "Inp002.wav"));
  EXPECT_FALSE(QFileInfo::exists(work + "Inp003.wav"));
  EXPECT_FALSE(QFileInfo::exists(lame->file("args")));  // the decoder never ran
  EXPECT_TRUE(log.contains("   Audio Info: MP3 MPEG 1 Layer III   Samplingrate: 48000"));
  EXPECT_TRUE(log.contains("wrong Samplerate / or not Stereo"));
  EXPECT_EQ(track->FAudioIndex, 1);

  track->FAudioList.clear();
  title("mono.wav", wave(44100, 1, 44100));
  EXPECT_FALSE(track->PrepareTitles());
  EXPECT_EQ(prompter.messageTexts().last(), formatMessage("mono.wav"));
  EXPECT_TRUE(memo.contains("Audio Info: WAV Version: 1  16 Bit  Samplingrate: 44100"));
}

TEST_F(SoundTrackTest, LameGetsEachPathAsOneLiteralArgument) {
  const QString mp3 = title("Lied \"eins\" $(touch x) `touch y`.mp3", cdFrames(200));
  fakeLame("cp \"" + tmp.path().toUtf8() + "/part.wav\" \"$2\"");
  write(tmp.path() + "/part.wav", wave(44100, 2, 44100));
  ASSERT_TRUE(track->PrepareTitles()) << track->FailureText.toStdString();
  EXPECT_EQ(recordedArgs(), (QStringList{mp3, work + "Inp001.wav", "--decode"}));
  EXPECT_EQ(QString::fromUtf8(testsupport::readBytes(lame->file("cwd"))).trimmed() + "/", work);
  for (const QString& folder : {work, music, tmp.path() + "/", QDir::currentPath() + "/"}) {
    EXPECT_FALSE(QFileInfo::exists(folder + "x")) << folder.toStdString();
    EXPECT_FALSE(QFileInfo::exists(folder + "y")) << folder.toStdString();
  }
  EXPECT_EQ(testsupport::readBytes(work + "Inp001.wav"), wave(44100, 2, 44100));
  EXPECT_TRUE(memo.contains("Audio Nr.1 MP3 to WAV ...please wait!"));
  EXPECT_TRUE(log.contains("        Fertig: lame"));
  ASSERT_TRUE(track->MakeSoundTrack(2, &waveForm));
  EXPECT_EQ(inputFrames(), 2 * 44100);  // two passes of 11 blocks and 100 frames
}

TEST_F(SoundTrackTest, AFailingDecoderFailsThePreparation) {
  title("lied.mp3", cdFrames(200));
  write(tmp.path() + "/part.wav", wave(44100, 2, 44100));
  // Half a file, then an error.
  fakeLame("head -c 20000 \"" + tmp.path().toUtf8() + "/part.wav\" > \"$2\"\nexit 1");
  EXPECT_FALSE(track->PrepareTitles());
  EXPECT_FALSE(QFileInfo::exists(work + "Inp001.wav"));
  EXPECT_TRUE(log.last().startsWith("FEHLER: lame endete mit Fehler (1)"));
  EXPECT_FALSE(track->FailureText.isEmpty());
  // Success claimed, but no file or an empty one.
  for (const QByteArray& body : {QByteArray("exit 0"), QByteArray(": > \"$2\"")}) {
    log.clear();
    fakeLame(body);
    EXPECT_FALSE(track->PrepareTitles());
    EXPECT_EQ(log.last(), "FEHLER: " + work + "Inp001.wav wurde nicht erzeugt!");
    EXPECT_FALSE(QFileInfo::exists(work + "Inp001.wav"));
  }
  // A decoder that cannot be started.
  fakeLame("");  // none on the path
  EXPECT_FALSE(track->PrepareTitles());
  EXPECT_EQ(prompter.messageTexts().last(), "Das Programm konnte nicht gestartet werden:\nlame\n\nDie Programmdatei fehlt.");
  // A stale part of an earlier run does not pass for a decoded one.
  write(work + "Inp001.wav", wave(44100, 2, 100));
  fakeLame("exit 0");
  EXPECT_FALSE(track->PrepareTitles());
}

TEST_F(SoundTrackTest, AnMp3MadeByLameDecodesAndJoins) {
  const QString made = QStringLiteral(KALVORA_TEST_MP3);
  KV_NEED_TOOL("lame");
  ASSERT_TRUE(!made.isEmpty() && QFileInfo::exists(made)) << "the build made no test music: lame was missing then";
  const QString path = music + "Ton (3 s).mp3";
  ASSERT_TRUE(QFile::copy(made, path));
  track->FAudioList << path;
  ASSERT_TRUE(track->PrepareTitles()) << track->FailureText.toStdString();
  ASSERT_TRUE(track->MakeSoundTrack(7, &waveForm)) << track->FailureText.toStdString();
  const qint64 frames = inputFrames();
  EXPECT_GE(frames, 7 * 44100);
  EXPECT_LT(frames, 7 * 44100 + TWaveForm::BlockFrames);
  const auto p = probe(work + "Input.wav");
  EXPECT_EQ(p["codec_name"], "pcm_s16le");
  EXPECT_EQ(p["sample_rate"], "44100");
  EXPECT_EQ(p["channels"], "2");
  EXPECT_EQ(p["duration_ts"], QString::number(frames));
}

TEST_F(SoundTrackTest, LimitsOfTheJoin) {
  // A sound track past 4 GB is refused before anything is written.
  title("a.wav", wave(44100, 2, 100));
  ASSERT_TRUE(track->PrepareTitles());
  EXPECT_FALSE(track->MakeSoundTrack(25000, &waveForm));
  EXPECT_TRUE(prompter.messageTexts().last().contains("4 GB"));
  EXPECT_FALSE(QFileInfo::exists(work + "Input.wav"));
  EXPECT_FALSE(QFileInfo::exists(work + "Inp001.wav"));

  // Only empty parts: one pass that adds nothing ends the join.
  write(work + "e1.wav", wave(44100, 2, 0));
  write(work + "e2.wav", wave(44100, 2, 0));
  waveForm.FileList = QStringList{work + "e1.wav", work + "e2.wav"};
  waveForm.OutputFileName = work + "Input.wav";
  waveForm.Seconds = 5;
  EXPECT_EQ(waveForm.MakeInputWav(), 0);
  EXPECT_EQ(inputFrames(), 0);

  // A part of another channel count stops the join; no half sound track is left.
  write(work + "m.wav", wave(44100, 1, 44100));
  write(work + "s.wav", wave(44100, 2, 44100));
  waveForm.FileList = QStringList{work + "s.wav", work + "m.wav"};
  EXPECT_THROW(waveForm.MakeInputWav(), EWaveError);
  EXPECT_FALSE(QFileInfo::exists(work + "Input.wav"));
  // The first second (20 %) was shown; with no sound track nothing stays under the empty bar.
  EXPECT_EQ(waveForm.ProgressBar1->value(), 0);
  EXPECT_EQ(waveForm.Label1->text(), "");
  EXPECT_EQ(waveForm.Label4->text(), "");
  // A damaged part: the wave classes' message.
  write(work + "d.wav", QByteArray("RIFF\4\0\0\0WAVE", 12));
  waveForm.FileList = QStringList{work + "d.wav"};
  try {
    waveForm.MakeInputWav();
    ADD_FAILURE();
  } catch (const EWaveError& e) {
    EXPECT_STREQ(e.what(), "Couldn't find 'fmt' chunk!");
  }
  waveForm.FileList.clear();
  EXPECT_EQ(waveForm.MakeInputWav(), 0);  // nothing to join: no file
  EXPECT_FALSE(QFileInfo::exists(work + "Input.wav"));
}

TEST_F(SoundTrackTest, TheProgressWindowShowsTheJoinAndStopsOnAbort) {
  write(work + "Inp001.wav", wave(44100, 2, 6 * 44100));
  waveForm.FileList = QStringList{work + "Inp001.wav"};
  waveForm.OutputFileName = work + "Input.wav";
  waveForm.Seconds = 5;
  waveForm.Label1->setText("alt");
  waveForm.show();
  EXPECT_EQ(waveForm.Label1->text(), "");  // emptied when the window comes up
  EXPECT_EQ(waveForm.ProgressBar1->value(), 0);
  EXPECT_EQ(waveForm.MakeInputWav(), 56 * 4000);  // the 56th block passes 220 500
  EXPECT_EQ(waveForm.Label2->text(), "Aktuelle Datei: Inp001.wav");
  EXPECT_EQ(waveForm.Label1->text(), "100%");
  EXPECT_EQ(waveForm.Label4->text(), "Position: 5 Sekunden");
  EXPECT_EQ(waveForm.ProgressBar1->value(), 100);  // the bar shows what its figure says

  // The run's abort flag ends the join between blocks; the file written so far stays whole.
  // It is asked before a title and after each read of 16 blocks: true at the third ask stops
  // after two reads, 32 blocks of 4000 frames.
  int asked = 0;
  waveForm.OnAborted = [&] { return ++asked > 2; };
  waveForm.Seconds = 60;
  EXPECT_EQ(waveForm.MakeInputWav(), 32 * 4000);
  waveForm.OnAborted = nullptr;
  EXPECT_EQ(inputFrames(), 32 * 4000);
  // Stopped part way: bar and figure agree on how far it came, both rounded to the nearest:
  // 128 000 / 2 646 000 frames = 4.84 % (5, not 4), 128 000 / 44 100 = 2.90 s (3, not 2).
  EXPECT_EQ(waveForm.ProgressBar1->value(), 5);
  EXPECT_EQ(waveForm.Label1->text(), "5%");
  EXPECT_EQ(waveForm.Label4->text(), "Position: 3 Sekunden");
  waveForm.hide();
}

namespace {
// WAVEFORMATEXTENSIBLE's extension: 16 valid bits, the stereo channel mask, and the sub-format
// GUID of the given format tag (KSDATAFORMAT_SUBTYPE_...); with guid false only the first six bytes.
QByteArray extension(int subTag, bool guid = true) {
  QByteArray e;
  le(e, 16, 2);
  le(e, 3, 4);
  if (!guid) return e;
  le(e, quint16(subTag), 2);
  return e + QByteArray("\x00\x00\x00\x00\x10\x00\x80\x00\x00\xAA\x00\x38\x9B\x71", 14);
}
QByteArray extensibleWave(const QByteArray& ext, qint64 frames) {
  return riff(chunk("fmt ", fmtBody(0xFFFE, 2, 44100, 16, -1, ext)) + chunk("data", samples(frames, 2, 16)));
}
}  // namespace

// The extensible form of a WAV through the title check and the join: PCM in it (16 bits built
// here, 24 bits as ffmpeg writes it) is joined like any PCM; one whose extension names no
// sub-format (six bytes) or another one is refused at the check, with the reason.
TEST_F(SoundTrackTest, ExtensibleWavesAreJoinedAsPcmOrRefusedAtTheCheck) {
  title("erweitert 16.wav", extensibleWave(extension(1), 2 * 44100));
  const QString e24 = music + "erweitert 24.wav";
  const testsupport::ChildRun ff = testsupport::RunChild(
      "ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=44100:duration=2", "-ac",
                 "2", "-c:a", "pcm_s24le", e24});
  ASSERT_TRUE(ff.succeeded()) << ff.why();
  ASSERT_EQ(testsupport::readBytes(e24).mid(20, 2), QByteArray("\xFE\xFF", 2));  // the extensible form indeed
  track->FAudioList << e24;
  ASSERT_TRUE(track->PrepareTitles());
  EXPECT_TRUE(prompter.messageTexts().isEmpty()) << prompter.messageTexts().join('\n').toStdString();
  ASSERT_TRUE(track->MakeSoundTrack(4, &waveForm));
  const QByteArray out = testsupport::readBytes(work + "Input.wav");
  // The 16-bit part as it was written; the 24-bit part as ffmpeg itself reads it to 16 bits.
  EXPECT_EQ(out.mid(out.size() - 4 * 4 * 44100, 2 * 4 * 44100), samples(2 * 44100, 2, 16));
  const testsupport::ChildRun ref =
      testsupport::RunChild("ffmpeg", {"-v", "error", "-i", e24, "-f", "s16le", "-c:a", "pcm_s16le", "-"});
  ASSERT_TRUE(ref.succeeded()) << ref.why();
  const QByteArray reference = ref.output;
  ASSERT_EQ(reference.size(), 2 * 4 * 44100);
  const QByteArray second = out.mid(out.size() - 2 * 4 * 44100);
  for (int i = 0; i < reference.size(); i += 2 * 997) {
    const int a = qint16(quint16(uchar(second[i]) | uchar(second[i + 1]) << 8));
    const int b = qint16(quint16(uchar(reference[i]) | uchar(reference[i + 1]) << 8));
    EXPECT_NEAR(a, b, 1) << i;
  }

  const QString refusal = QString::fromUtf8(
      "Die Datei \"%1\" ist eine WAV-Datei, deren Tondaten weder PCM noch Gleitkommazahlen sind; sie kann "
      "nicht als Musik der Diashow verwendet werden.");
  for (const auto& [name, ext] : {std::pair{"sechs Bytes.wav", extension(1, false)},
                                  std::pair{"adpcm.wav", extension(2)}}) {
    prompter = kalvora::ScriptedPrompter();
    track->FAudioList.clear();
    title(name, extensibleWave(ext, 44100));
    EXPECT_FALSE(track->PrepareTitles()) << name;
    EXPECT_EQ(prompter.messageTexts(), QStringList{refusal.arg(name)});
    EXPECT_EQ(track->FailureText, refusal.arg(name));
    EXPECT_FALSE(QFileInfo::exists(work + "Inp001.wav"));
  }
}
