/*
 * Shows the properties of one MP3 or WAV file and serves as the audio probe for other code.
 * ReadInfo clears every result, then picks readMp3 or readWave by the file name; each reader fills
 * the edit fields of its own panel and sets the type, subtype, sample rate and channel text. Probe
 * runs the same reading on any file, turns those fields into an AudioInfo, and then re-reads the
 * file the open window was showing. Errors are always stored in FErrorText, but a message box
 * appears only while showEvent is reading.
 */
#include "fCheckAudio.h"

#include <QFileInfo>
#include <QFormLayout>
#include <QPixmap>
#include <QVBoxLayout>

#include "AppDir.h"
#include "AudioProbe.h"
#include "Language.h"
#include "MPEGaudio.h"
#include "Prompter.h"
#include "WaveHeader.h"

using namespace kalvora::audio;

TCheckAudioForm* CheckAudioForm = nullptr;

namespace {
// Each edit must be a child of its panel: ReadInfo finds and clears the edits through the panel's
// children.
QLineEdit* addEdit(QFormLayout* form, QWidget* parent, const char* name, const char* label) {
  auto* edit = new QLineEdit(parent);
  edit->setObjectName(QString::fromLatin1(name));
  edit->setReadOnly(true);
  edit->setMinimumWidth(220);
  form->addRow(QString::fromLatin1(label), edit);
  return edit;
}

QString yesNo(bool b) { return b ? "Yes" : "No"; }

// Hours are neither padded nor wrapped, e.g. 3725 seconds gives "1:02:05" and 90000 gives
// "25:00:00".
QString hms(qint64 seconds) {
  return QString("%1:%2:%3")
      .arg(seconds / 3600)
      .arg((seconds / 60) % 60, 2, 10, QChar('0'))
      .arg(seconds % 60, 2, 10, QChar('0'));
}
}  // namespace

// The banner row is hidden when the image cannot be loaded. Both panels start hidden, and only a
// successful read shows one.
TCheckAudioForm::TCheckAudioForm(QWidget* parent) : AudioInfoWindow("CheckAudioForm", parent) {
  setWindowTitle(QString::fromUtf8("Audio Info"));
  auto* layout = new QVBoxLayout(this);
  Image1 = new QLabel(this);
  Image1->setObjectName("Image1");
  const QPixmap banner(kalvora::ProgramFolder() + "recom/audioinfo.png");
  if (!banner.isNull()) Image1->setPixmap(banner);
  Image1->setVisible(!banner.isNull());
  layout->addWidget(Image1);
  Label1 = new QLabel(this);
  Label1->setObjectName("Label1");
  layout->addWidget(Label1);

  MP3Panel = new QFrame(this);
  MP3Panel->setObjectName("MP3Panel");
  auto* mp3 = new QFormLayout(MP3Panel);
  ValidEdit = addEdit(mp3, MP3Panel, "ValidEdit", "Valid MPEG:");
  FileSizeEdit = addEdit(mp3, MP3Panel, "FileSizeEdit", "File size:");
  FirstFrameEdit = addEdit(mp3, MP3Panel, "FirstFrameEdit", "First frame at:");
  BitRateEdit = addEdit(mp3, MP3Panel, "BitRateEdit", "Bit rate:");
  MPEGTypeEdit = addEdit(mp3, MP3Panel, "MPEGTypeEdit", "MPEG type:");
  DurationEdit = addEdit(mp3, MP3Panel, "DurationEdit", "Duration:");
  SampleRateEdit = addEdit(mp3, MP3Panel, "SampleRateEdit", "Sample rate:");
  ChannelModeEdit = addEdit(mp3, MP3Panel, "ChannelModeEdit", "Channel mode:");
  EmphasisEdit = addEdit(mp3, MP3Panel, "EmphasisEdit", "Emphasis:");
  EncoderEdit = addEdit(mp3, MP3Panel, "EncoderEdit", "Encoder:");
  CRCEdit = addEdit(mp3, MP3Panel, "CRCEdit", "CRC protection:");
  FramesEdit = addEdit(mp3, MP3Panel, "FramesEdit", "Total frames:");
  CopyrightEdit = addEdit(mp3, MP3Panel, "CopyrightEdit", "Copyright:");
  OriginalEdit = addEdit(mp3, MP3Panel, "OriginalEdit", "Original:");
  layout->addWidget(MP3Panel);

  WavePanel = new QFrame(this);
  WavePanel->setObjectName("WavePanel");
  auto* wav = new QFormLayout(WavePanel);
  WavDurationEdit = addEdit(wav, WavePanel, "WavDurationEdit", "Duration:");
  WavSampleRateEdit = addEdit(wav, WavePanel, "WavSampleRateEdit", "Sample rate:");
  WavBitsEdit = addEdit(wav, WavePanel, "WavBitsEdit", "Bits per sample:");
  WavFormatEdit = addEdit(wav, WavePanel, "WavFormatEdit", "WAV Format:");
  WavFileSizeEdit = addEdit(wav, WavePanel, "WavFileSizeEdit", "File size:");
  WavChannelModeEdit = addEdit(wav, WavePanel, "WavChannelModeEdit", "Channel mode:");
  WavValidEdit = addEdit(wav, WavePanel, "WavValidEdit", "Valid WAV:");
  layout->addWidget(WavePanel);
  MP3Panel->hide();
  WavePanel->hide();

  CloseBitBtn = new QPushButton(this);
  CloseBitBtn->setObjectName("CloseBitBtn");
  CloseBitBtn->setText(LanguageText(6400, "Schließen"));
  layout->addWidget(CloseBitBtn);
  connect(CloseBitBtn, &QAbstractButton::clicked, this, [this] { CloseButtonClick(); });
}

// A modal window ends with mrOk; a modeless one is just closed.
void TCheckAudioForm::CloseButtonClick() {
  if (isModal())
    SetModalResult(kalvora::mrOk);
  else
    close();
}

// FShowing is true only during showEvent's read, so a failure in Probe records its text without a
// message box.
void TCheckAudioForm::fail(const QString& text, bool tell) {
  FErrorText = text;
  if (tell && FShowing)
    kalvora::CurrentPrompter().message(kalvora::MsgKind::Information, QString(), text, kalvora::mbOk);
}

// Everything is reset first. After a failed read the sample rate is therefore empty, and Probe
// relies on that to report the file as not ok.
void TCheckAudioForm::ReadInfo() {
  FTypeText.clear();
  FSubTypeText.clear();
  FSampleRate.clear();
  FChannelMode.clear();
  FErrorText.clear();
  for (QLineEdit* e : MP3Panel->findChildren<QLineEdit*>()) e->clear();
  for (QLineEdit* e : WavePanel->findChildren<QLineEdit*>()) e->clear();
  MP3Panel->hide();
  WavePanel->hide();
  // The name is tested in upper case; the file is opened by its own name.
  if (IsMp3Name(FFileName))
    readMp3();
  else
    readWave();
}

// ok depends only on a non-empty sample rate. For example, a file with no valid MPEG frame leaves
// FSampleRate empty, so ok is false and error holds the "No valid MPEG audio frame" text.
AudioInfo TCheckAudioForm::Probe(const QString& file) {
  const QString shown = FFileName;
  FFileName = file;
  ReadInfo();
  AudioInfo info;
  info.ok = !FSampleRate.isEmpty();
  info.error = FErrorText;
  info.typeText = FTypeText;
  info.subTypeText = FSubTypeText;
  info.sampleRate = FSampleRate;
  info.channelMode = FChannelMode;
  // The open window goes on showing its own file, not the one probed.
  if (isVisible() && shown != file) {
    FFileName = shown;
    ReadInfo();
  }
  return info;
}

void TCheckAudioForm::readMp3() {
  // An empty name sets no error, so Probe returns ok false with an empty error.
  if (FFileName.isEmpty()) return;
  if (!QFileInfo(FFileName).isFile()) {
    fail("The file does not exist: " + FFileName, true);
    return;
  }
  TMPEGaudio mpeg;
  if (!mpeg.ReadFromFile(FFileName)) {
    fail("Can not read data from the file: " + FFileName, true);
    return;
  }
  // The "No" goes into a panel that stays hidden, because the panel is shown only below. This
  // error is recorded but never shown as a message.
  if (!mpeg.Valid()) {
    ValidEdit->setText("No");
    fail("No valid MPEG audio frame was found in the file: " + FFileName, false);
    return;
  }
  MP3Panel->show();
  ValidEdit->setText("Yes");
  FileSizeEdit->setText(QString::number(mpeg.FileLength()) + " bytes");
  MPEGTypeEdit->setText(mpeg.Version() + " " + mpeg.Layer());
  BitRateEdit->setText(QString(mpeg.VBR().Found ? "VBR " : "CBR ") + QString::number(mpeg.BitRate()) + " kbit/s");
  SampleRateEdit->setText(QString::number(mpeg.SampleRate()) + " Hz");
  ChannelModeEdit->setText(mpeg.ChannelMode());
  // One decimal place, with a comma as the decimal separator outside English, e.g. "183,4 sec.".
  QString duration = QString::number(mpeg.Duration(), 'f', 1);
  if (!LanguageIsEnglish()) duration.replace('.', ',');
  DurationEdit->setText(duration + " sec.");
  FirstFrameEdit->setText(QString::number(mpeg.Frame().Position) + " bytes");
  FramesEdit->setText(QString::number(mpeg.Frames()));
  CRCEdit->setText(yesNo(mpeg.Frame().ProtectionBit));
  CopyrightEdit->setText(yesNo(mpeg.Frame().CopyrightBit));
  OriginalEdit->setText(yesNo(mpeg.Frame().OriginalBit));
  EmphasisEdit->setText(mpeg.Emphasis());
  EncoderEdit->setText(mpeg.Encoder());
  Label1->setText("MP3 File");
  FTypeText = mpeg.Version();
  FSubTypeText = mpeg.Layer();
  FSampleRate = QString::number(mpeg.SampleRate());
  // Stereo and joint stereo; dual channel holds two separate programs, mono one.
  const int mode = mpeg.Frame().ModeID;
  FChannelMode = mode == 0 || mode == 1 ? "STEREO" : "";
}

void TCheckAudioForm::readWave() {
  FileSource src(FFileName);
  if (!src.isOpen()) {
    fail("The file does not exist: " + FFileName, true);
    return;
  }
  WaveLayout layout;
  const QString error = ReadWaveLayout(src, layout);
  if (!error.isEmpty()) {
    fail(error, true);
    return;
  }
  const WaveFormat& f = layout.format;
  WavePanel->show();
  // Two channels are always labelled "Joint Stereo" here, whatever the file actually holds.
  WavChannelModeEdit->setText(f.channels == 1   ? QString("Mono")
                              : f.channels == 2 ? QString("Joint Stereo")
                                                : QString::number(f.channels) + " channels");
  WavFileSizeEdit->setText(QString::number(layout.riffSize) + " bytes");
  WavFormatEdit->setText(QString::number(f.formatTag));
  WavBitsEdit->setText(QString::number(f.bitsPerSample));
  WavSampleRateEdit->setText(QString::number(f.samplesPerSec) + " Hz");
  // The length from the format's own byte rate, so every sample format is timed right.
  const qint64 pcmRate = qint64(f.samplesPerSec) * f.blockAlign;
  // PCM files, and files whose header gives a zero average rate, are timed by samplesPerSec ×
  // blockAlign. For example, 44100 Hz × 4 gives 176400 bytes/s, so a 17640000-byte data chunk
  // lasts 100 s and shows "0:01:40". Other formats use their stated average rate. A zero rate
  // shows "0:00:00" instead of dividing by zero.
  const qint64 byteRate = f.formatTag == WAVE_FORMAT_PCM || f.avgBytesPerSec == 0 ? pcmRate : f.avgBytesPerSec;
  WavDurationEdit->setText(hms(byteRate > 0 ? layout.dataSize / byteRate : 0));
  FTypeText = QString::number(f.formatTag);
  FSubTypeText = QString::number(f.bitsPerSample) + " Bit";
  FSampleRate = QString::number(f.samplesPerSec);
  // Only exactly two channels count as stereo. Mono and multichannel files leave the channel mode
  // empty.
  FChannelMode = f.channels == 2 ? "STEREO" : "";
  Label1->setText("WAV File");
}

void TCheckAudioForm::showEvent(QShowEvent* event) {
  TForm::showEvent(event);
  // The flag is raised just for this read, so message boxes appear only for the file the window
  // itself shows.
  FShowing = true;
  ReadInfo();
  FShowing = false;
  // One panel of two is shown: the window takes that panel's size.
  layout()->activate();
  adjustSize();
}
