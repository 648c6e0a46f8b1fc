/*
 * Shows the audio-preparation progress and joins music files into one 16-bit PCM WAV of a set
 * length. MakeInputWav reads each file of FileList in turn and writes its frames in chunks to
 * OutputFileName. It starts again at the first file until Seconds × 44100 frames are written,
 * while the bar, percent and position labels follow the count. The caller lends OnLog, OnMemo and
 * OnAborted; abort is checked between chunks and between files. Any exception removes the partial
 * output and is thrown on. showEvent clears the figures, so each showing starts at zero.
 */
#include "fWave.h"

#include <QCoreApplication>
#include <QFile>
#include <QPixmap>
#include <QVBoxLayout>
#include <cmath>
#include <memory>
#include <vector>

#include "AppDir.h"
#include "Language.h"
#include "StringHelpers.h"
#include "waveio.h"
#include "Rounding.h"

TWaveForm* WaveForm = nullptr;

TWaveForm::TWaveForm(QWidget* parent) : TForm("WaveForm", parent) {
  setWindowTitle(QString::fromUtf8("Audio"));
  auto* layout = new QVBoxLayout(this);
  Image1 = new QLabel(this);
  Image1->setObjectName("Image1");
  const QPixmap picture(kalvora::ProgramFolder() + "recom/audio.png");
  if (!picture.isNull()) Image1->setPixmap(picture);
  layout->addWidget(Image1);
  Label2 = new QLabel(this);
  Label2->setObjectName("Label2");
  Label2->setText(LanguageText(5000, "Die Musik wird vorbereitet ..."));
  layout->addWidget(Label2);
  ProgressBar1 = new QProgressBar(this);
  ProgressBar1->setObjectName("ProgressBar1");
  ProgressBar1->setTextVisible(false);
  layout->addWidget(ProgressBar1);
  Label1 = new QLabel(this);
  Label1->setObjectName("Label1");
  layout->addWidget(Label1);
  Label3 = new QLabel(this);
  Label3->setObjectName("Label3");
  layout->addWidget(Label3);
  Label4 = new QLabel(this);
  Label4->setObjectName("Label4");
  layout->addWidget(Label4);
}

void TWaveForm::showEvent(QShowEvent* event) {
  TForm::showEvent(event);
  Label1->clear();
  Label3->clear();
  Label4->clear();
  ProgressBar1->setValue(0);
}

void TWaveForm::log(const QString& line) const {
  if (OnLog) OnLog(line);
}
void TWaveForm::memo(const QString& line) const {
  if (OnMemo) OnMemo(line);
}

qint64 TWaveForm::MakeInputWav() {
  // A negative Seconds counts as 0; for example, 90 s gives 3,969,000 frames. With 0 the first
  // file is still opened and an output with no samples is written.
  const qint64 target = qint64(std::max(Seconds, 0)) * 44100;
  qint64 written = 0;
  std::unique_ptr<TFileWaveStream> out;
  std::vector<char> buffer;
  int lastPercent = -1;
  qint64 lastSecond = -1;
  try {
    // Whether the current pass over the list wrote any frame; without it a list of empty files
    // would loop forever.
    bool passAdded = false;
    for (qsizetype k = 0; k < FileList.size();) {
      if (OnAborted && OnAborted()) break;
      const QString name = FileNamePart(FileList[k]);
      TFileWaveStream in(FileList[k], nullptr);
      TPCMWaveReader reader(&in, true);
      Label2->setText("Aktuelle Datei: " + name);
      log("     read audio " + name);
      memo("read audio " + name);
      const WaveFormat& format = reader.Format();
      if (!out) {
        log("     open audio " + FileNamePart(OutputFileName));
        memo("open audio " + FileNamePart(OutputFileName));
        // The output takes the first file's rate and channel count, always at 16 bits. The size
        // check adds one block because the last block may end up to 3999 frames past target.
        const WaveFormat pcm = WaveFormat::pcm16(format.samplesPerSec, format.channels);
        // The data chunk's size is a 32-bit field: a longer sound track cannot be written.
        if ((target + BlockFrames) * pcm.blockAlign > TWaveStream::MaxDataBytes(pcm))
          throw EWaveError("The sound track would be larger than 4 GB.");
        out = std::make_unique<TFileWaveStream>(OutputFileName, &pcm);
        // 16 blocks of 4000 frames: with 16-bit stereo (blockAlign 4) this is 256,000 bytes.
        buffer.resize(size_t(ChunkBlocks) * BlockFrames * pcm.blockAlign);
      } else if (format.samplesPerSec != out->Format().samplesPerSec || format.channels != out->Format().channels) {
        throw EWaveError(("The audio format of " + name + " differs from the first file.").toStdString());
      }
      reader.SetPosition(0);
      // Blocks of 4000 frames, read and written many at a time: the blocks, and so the cut,
      // are the same as block by block.
      for (bool more = true; more && written < target;) {
        const qint64 got = reader.Read(buffer.data(), qint64(ChunkBlocks) * BlockFrames);
        // A short read means the file has ended; the frames it did bring are still used.
        more = got == qint64(ChunkBlocks) * BlockFrames;
        qint64 take = 0;
        while (take < got && written < target) {
          // Whole blocks are counted until target is reached. With target 6000 and a full chunk:
          // 4000, then 8000 ≥ 6000 stops, so 8000 frames are written, 2000 past target.
          const qint64 n = std::min<qint64>(BlockFrames, got - take);
          take += n;
          written += n;
          passAdded = true;
          const int percent = kalvora::PercentDone(written, target);
          if (percent != lastPercent) {
            lastPercent = percent;
            ProgressBar1->setValue(percent);
            // The figure is read back from the bar, so the label and the bar show the same value.
            Label1->setText(QString::number(ProgressBar1->value()) + "%");
            Label1->repaint();
          }
          // Rounded half away from zero: 66,150 frames are 1.5 s, shown as 2.
          const qint64 second = kalvora::RoundHalfAwayFromZero(double(written) / 44100);
          if (second != lastSecond) {
            lastSecond = second;
            Label4->setText("Position: " + QString::number(second) + " Sekunden");
          }
        }
        // take counts frames, as Read's result does; the frames after take in the chunk are
        // dropped.
        if (take > 0) out->Write(buffer.data(), take);
        // Lets the window repaint and the abort button be handled; the check right after acts on
        // it.
        QCoreApplication::processEvents();
        if (OnAborted && OnAborted()) break;
      }
      log("     write audio " + name);
      memo("write audio " + name);
      // After the last file, a run still short of target restarts the list at index 0.
      if (k == FileList.size() - 1 && written < target) {
        // Music too short: again from the first title, unless a whole pass brought nothing.
        if (!passAdded) break;
        passAdded = false;
        k = 0;
      } else {
        ++k;
      }
    }
    // out stays null when FileList is empty or the run was aborted before the first file was
    // opened; then no file is written.
    if (out) {
      out->Close();
      log("     Audio created " + FileNamePart(OutputFileName));
      memo("Audio created" + FileNamePart(OutputFileName));
    }
  } catch (...) {
    // The output stream is released before its file is removed.
    out.reset();
    QFile::remove(OutputFileName);
    // No sound track: the figures go with the bar.
    ProgressBar1->setValue(0);
    Label1->clear();
    Label4->clear();
    // Thrown on, so the caller sees the original error.
    throw;
  }
  // The bar stays where its figure and the position say the join ended.
  return written;
}
