// The AVI writer as the production run uses it: frames named by their BMP files, a WAV sound
// track, and what ffprobe makes of the result.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>

#include "AviWriter.h"
#include "BmpFile.h"
#include "PcmWave.h"
#include "SmallDisk.h"
#include "TestSupport.h"
#include "VideoTestUtil.h"

using namespace videotest;

namespace {

// Fixture holding a temporary folder, the writer under test, the progress texts it reports and the
// bitmaps created for it.
class AviWriterTest : public ::testing::Test {
 protected:
  // The work file name is set before any test fills in output fields, so every test can check
  // afterwards that it is gone. The work folder is created here because the frame BMPs and
  // Input.wav go into it.
  void SetUp() override {
    writer.SetTempFileName(workFile());
    QDir().mkpath(tmp.file("work"));
    // Only the message text of each progress report is kept, in order. Tests compare the first,
    // the last and the second-to-last entries.
    writer.OnProgress = [this](QObject*, TProgressStage, uint8_t, bool, const QRect&, const QString& msg) {
      messages << msg;
    };
  }
  // Bitmaps on the writer's list are raw pointers. Each one a test creates is also put on owned
  // exactly once and deleted here, even when the same bitmap sits on the list many times.
  void TearDown() override { qDeleteAll(owned); }
  // The work file the writer was given.
  QString workFile() const { return tmp.file("work/AWTemp.avi"); }

  // n BMP frames of w x h on disk, named like the production run names them.
  void addBmpFrames(int n, int w, int h) {
    // Frames are numbered from 1 with four digits: inp0001.bmp, inp0002.bmp and so on. Each is
    // saved first and then loaded back from that path. A failed ASSERT here ends only this helper,
    // not the calling test.
    for (int i = 0; i < n; ++i) {
      const QString path = tmp.file(QString("work/inp%1.bmp").arg(i + 1, 4, 10, QChar('0')));
      ASSERT_TRUE(SaveBmp24(framePicture(w, h, i), path));
      auto* b = new TBitmap;
      b->LoadFromFile(path);
      owned << b;
      writer.Bitmaps << b;
    }
  }
  // Returns the message of an EAviWriterError thrown by f, or an empty string when f returns
  // normally. Other exception types pass through.
  QString errorOf(const std::function<void()>& f) {
    try {
      f();
    } catch (const EAviWriterError& e) {
      return e.Message();
    }
    return {};
  }

  testsupport::TempFolder tmp;
  TAviWriter writer;
  QStringList messages;
  QList<QObject*> owned;
};

// The form types and sizes of the file's top-level RIFF chunks, read from their headers.
QList<QPair<QByteArray, qint64>> riffChunks(const QString& path) {
  QList<QPair<QByteArray, qint64>> out;
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return out;
  // Each top-level header is 12 bytes: the id "RIFF", a little-endian size and the form type. The
  // walk stops at the first header that is short or not RIFF.
  for (qint64 pos = 0; pos + 12 <= f.size();) {
    if (!f.seek(pos)) break;
    const QByteArray h = f.read(12);
    if (h.size() < 12 || h.left(4) != "RIFF") break;
    const qint64 size = qFromLittleEndian<quint32>(h.constData() + 4);
    out << qMakePair(h.mid(8, 4), size);
    // The size leaves out the 8-byte id and size fields, and an odd size is padded by one byte. A
    // RIFF of size 1001 therefore puts the next header 8 + 1001 + 1 = 1010 bytes further on.
    pos += 8 + size + (size & 1);
  }
  return out;
}

// Finds the first chunk with the given id after the movi list.
qint64 findChunk(const QByteArray& avi, const char* id) {
  // Searching only after "movi" skips tags of the same name in the headers. The result is -1 when
  // there is no movi list or no such chunk.
  const qint64 movi = avi.indexOf("movi");
  return movi < 0 ? -1 : avi.indexOf(id, movi);
}

TEST_F(AviWriterTest, TwentyFramesOfFiveSecondsWithOneHundredSecondsOfSound) {
  addBmpFrames(20, 352, 288);
  ASSERT_TRUE(writeFile(tmp.file("work/Input.wav"), waveBytes(100.0)));
  writer.FileName = tmp.file("urlaub_VCD.avi");
  writer.Width = 352;
  writer.Height = 288;
  // FrameTime is in milliseconds. 5000 ms per frame gives a rate of 1/5, and 20 frames make the
  // 100 s the sound also lasts.
  writer.FrameTime = 5000;
  writer.Stretch = false;
  writer.SetWavFileName(tmp.file("work/Input.wav"));
  writer.Write();

  const QJsonObject p = probe(writer.FileName);
  ASSERT_FALSE(p.isEmpty());
  EXPECT_TRUE(p["format"].toObject()["format_name"].toString().contains("avi"));
  EXPECT_NEAR(p["format"].toObject()["duration"].toString().toDouble(), 100.0, 0.01);
  const QJsonObject v = stream(p, "video");
  EXPECT_EQ(v["codec_name"].toString(), "rawvideo");
  EXPECT_EQ(v["pix_fmt"].toString(), "bgr24");
  EXPECT_EQ(v["width"].toInt(), 352);
  EXPECT_EQ(v["height"].toInt(), 288);
  EXPECT_EQ(v["nb_read_frames"].toString(), "20");
  EXPECT_EQ(v["r_frame_rate"].toString(), "1/5");
  EXPECT_NEAR(v["duration"].toString().toDouble(), 100.0, 0.01);
  EXPECT_TRUE(decodesCleanly(writer.FileName));
  const QJsonObject a = stream(p, "audio");
  EXPECT_EQ(a["codec_name"].toString(), "pcm_s16le");
  EXPECT_EQ(a["sample_rate"].toString(), "44100");
  EXPECT_EQ(a["channels"].toInt(), 2);
  EXPECT_EQ(a["nb_frames"].toString(), "4410000");  // 100 s of sample frames

  // Frame 0 carries the bytes of its BMP file as they are; every frame is indexed as a key frame.
  const QByteArray avi = testsupport::readBytes(writer.FileName);
  const QByteArray bmp = testsupport::readBytes(tmp.file("work/inp0001.bmp"));
  const qint64 c = findChunk(avi, "00db");
  ASSERT_GT(c, 0);
  // 352 x 288 pixels x 3 bytes = 304,128 bytes. A row of 1056 bytes is already a multiple of four,
  // so no padding enters.
  EXPECT_EQ(qFromLittleEndian<quint32>(avi.constData() + c + 4), 304128u);
  // The frame data equals the BMP file after its 54-byte header.
  EXPECT_EQ(avi.mid(c + 8, 304128), bmp.mid(54));
  const qint64 avih = avi.indexOf("avih");
  // Offsets 8, 20 and 24 from the avih tag hold the frame time in microseconds, the flags and the
  // total frame count. 5000 ms x 1000 gives 5,000,000.
  EXPECT_EQ(qFromLittleEndian<quint32>(avi.constData() + avih + 8), 5000000u);  // microseconds per frame
  EXPECT_EQ(qFromLittleEndian<quint32>(avi.constData() + avih + 20), 0x110u);  // index, interleaved
  EXPECT_EQ(qFromLittleEndian<quint32>(avi.constData() + avih + 24), 20u);
  const qint64 idx1 = avi.lastIndexOf("idx1");
  ASSERT_GT(idx1, 0);
  // The first idx1 entry names the first video chunk, and its flags word at offset 12 carries the
  // key-frame bit 0x10.
  EXPECT_EQ(avi.mid(idx1 + 8, 4), "00db");
  EXPECT_EQ(qFromLittleEndian<quint32>(avi.constData() + idx1 + 12), 0x10u);
  EXPECT_EQ(avi.indexOf("AVIX"), -1);  // small files stay AVI 1.0

  // The work file is removed after a successful run. The progress texts checked below are the
  // German texts the writer reports, in order.
  EXPECT_FALSE(QFile::exists(workFile()));
  EXPECT_EQ(messages.first(), " Video mit 20 Bildern erzeugen");
  EXPECT_TRUE(messages.contains("Bild Nr.20 schreiben"));
  EXPECT_TRUE(messages.contains("Audio zu Video hinzufügen"));
  EXPECT_EQ(messages.last().left(15), ".. bitte warten");
  EXPECT_EQ(messages[messages.size() - 2], "Video speichern");
}

TEST_F(AviWriterTest, WithoutSoundTheFileHasOneStream) {
  addBmpFrames(3, 352, 288);
  writer.FileName = tmp.file("a.avi");
  writer.Width = 352;
  writer.Height = 288;
  writer.FrameTime = 2000;
  // The name can be cleared again after a run with music.
  writer.SetWavFileName(tmp.file("x.wav"));
  writer.SetWavFileName("");
  EXPECT_EQ(writer.WavFileName(), "");
  writer.Write();
  const QJsonObject p = probe(writer.FileName);
  // Without a sound file only the video stream is written. 2000 ms per frame gives a rate of 1/2.
  EXPECT_EQ(p["streams"].toArray().size(), 1);
  EXPECT_EQ(stream(p, "video")["nb_read_frames"].toString(), "3");
  EXPECT_EQ(stream(p, "video")["r_frame_rate"].toString(), "1/2");
}

TEST_F(AviWriterTest, WavFileNameTakesOnlyWavNames) {
  writer.SetWavFileName("/x/Input.WAV");
  EXPECT_EQ(writer.WavFileName(), "/x/Input.WAV");
  // A name not ending in .wav throws and leaves the previous name in place.
  EXPECT_EQ(errorOf([&] { writer.SetWavFileName("/x/song.mp3"); }),
            "WavFileName must name a file with the .wav extension");
  EXPECT_EQ(writer.WavFileName(), "/x/Input.WAV");
  writer.SetWavFileName("/X/input.wav");  // the same name in another case changes nothing
  EXPECT_EQ(writer.WavFileName(), "/x/Input.WAV");
}

TEST_F(AviWriterTest, BadListsAreRefusedBeforeAnyFileIsWritten) {
  writer.FileName = tmp.file("out.avi");
  writer.Width = 352;
  writer.Height = 288;
  // An empty list is refused before any entry is examined.
  EXPECT_EQ(errorOf([&] { writer.Write(); }), "No bitmaps on the Bitmaps list");
  addBmpFrames(3, 352, 288);
  QObject notABitmap;
  // With three frames at indexes 0 to 2, the foreign object lands at index 3. A null entry there
  // is refused with the same message.
  writer.Bitmaps.insert(3, &notABitmap);
  EXPECT_EQ(errorOf([&] { writer.Write(); }), "Bitmaps[3] is not a TBitmap");
  writer.Bitmaps[3] = nullptr;
  EXPECT_EQ(errorOf([&] { writer.Write(); }), "Bitmaps[3] is not a TBitmap");
  // All three refusals happen before the output or the work file is created.
  EXPECT_FALSE(QFile::exists(writer.FileName));
  EXPECT_FALSE(QFile::exists(workFile()));
}

TEST_F(AviWriterTest, AWrongPixelFormatLeavesNoWorkFile) {
  // Each round adds two good frames first, so the 16-bit picture sits at index 2. The list is
  // cleared at the end so the next round starts afresh, while owned still keeps every bitmap for
  // deletion.
  for (QImage::Format f : {QImage::Format_RGB16, QImage::Format_RGB555}) {
    addBmpFrames(2, 352, 288);
    auto* b = new TBitmap;
    owned << b;
    b->Assign(QImage(352, 288, f));
    writer.Bitmaps << b;
    writer.FileName = tmp.file("out.avi");
    writer.Width = 352;
    writer.Height = 288;
    EXPECT_EQ(errorOf([&] { writer.Write(); }), "Invalid pixel foramt");
    EXPECT_FALSE(QFile::exists(writer.FileName));
    EXPECT_FALSE(QFile::exists(workFile()));
    writer.Bitmaps.clear();
  }
}

TEST_F(AviWriterTest, AFrameFileGoneBeforeWritingLeavesNoWorkFile) {
  addBmpFrames(3, 352, 288);
  // The second frame's file is removed after its bitmap was loaded, so the writer meets a missing
  // file while writing and must clean up the work file.
  ASSERT_TRUE(QFile::remove(tmp.file("work/inp0002.bmp")));
  writer.FileName = tmp.file("out.avi");
  writer.Width = 352;
  writer.Height = 288;
  EXPECT_EQ(errorOf([&] { writer.Write(); }), "Invalid bitmap");
  EXPECT_FALSE(QFile::exists(writer.FileName));
  EXPECT_FALSE(QFile::exists(workFile()));
  TBitmap missing;
  EXPECT_THROW(missing.LoadFromFile(tmp.file("work/inp0002.bmp")), EInvalidGraphic);
}

TEST(BmpFile, AFrameSavedOnAFullDiskFailsAndKeepsTheOldFile) {
  testsupport::TempFolder tmp;
  // Skipped, giving its reason, when the small disk cannot be mounted.
  testsupport::SmallDisk disk(tmp.file("klein"), 64);
  if (!disk.mounted()) GTEST_SKIP() << disk.reason();
  const QString path = tmp.file("klein/inp0001.bmp");
  ASSERT_TRUE(SaveBmp24(framePicture(4, 4, 0), path));
  const QByteArray before = testsupport::readBytes(path);
  ASSERT_TRUE(disk.fill());
  // 64 x 64 x 3 = 12,288 bytes of pixels cannot fit on the filled disk. The save must fail without
  // touching the old file.
  EXPECT_FALSE(SaveBmp24(framePicture(64, 64, 1), path));
  EXPECT_EQ(testsupport::readBytes(path), before);
  // Hidden files are listed too, so a leftover temporary file of any name would show up beside
  // filler and the frame.
  EXPECT_EQ(QDir(tmp.file("klein")).entryList(QDir::Files | QDir::Hidden), (QStringList{"filler", "inp0001.bmp"}));
}

TEST_F(AviWriterTest, SoundFileErrorsKeepTheOldVideo) {
  addBmpFrames(2, 64, 48);
  writer.Width = 64;
  writer.Height = 48;
  writer.FileName = tmp.file("out.avi");
  // The output already exists, and each failing case must leave these bytes as they are.
  ASSERT_TRUE(writeFile(writer.FileName, "the previous video"));
  struct Case {
    QByteArray bytes;  // empty: no file
    QString message;
  };
  // Renaming the data chunk to junk leaves a file with a format chunk but no sound data.
  QByteArray noData = waveBytes(0.1);
  noData.replace(noData.indexOf("data"), 4, "junk");
  QByteArray zeroAlign = waveBytes(0.1);
  zeroAlign[32] = 0;  // block align 0
  // Byte rates that are not 4 bytes x 44100 Hz = 176400.
  QByteArray rateOne = waveBytes(0.1);
  // The byte rate at offset 28 is set to 1 here and to the largest 32-bit value below, which the
  // message prints as 4294967295.
  qToLittleEndian<quint32>(1, rateOne.data() + 28);
  QByteArray rateMax = waveBytes(0.1);
  qToLittleEndian<quint32>(0xFFFFFFFF, rateMax.data() + 28);
  const QString badRate =
      QString::fromUtf8("Die Tonspur hat ein ungültiges Format: ihre Bytes pro Sekunde (%1) sind nicht "
                        "Blockgröße (4) × Abtastrate (44100).");
  const Case cases[] = {
      {rateOne, badRate.arg(1)},
      {rateMax, badRate.arg(4294967295u)},
      {{}, "A disk error occurred while opening the audio file."},
      {"not a wave at all", "The file could not be read, indicating a corrupt file or an unrecognized format."},
      {zeroAlign, "The file could not be read, indicating a corrupt file or an unrecognized format."},
      {noData, "Unable to get audio stream"},
  };
  for (const Case& c : cases) {
    const QString wav = tmp.file("music.wav");
    // An empty byte string means the file stays removed, so the writer meets a missing file.
    QFile::remove(wav);
    if (!c.bytes.isEmpty()) {
      ASSERT_TRUE(writeFile(wav, c.bytes));
    }
    writer.SetWavFileName(wav);
    EXPECT_EQ(errorOf([&] { writer.Write(); }), c.message);
    EXPECT_EQ(testsupport::readBytes(writer.FileName), "the previous video");
    EXPECT_FALSE(QFile::exists(workFile()));
  }
}

// A valid format with a byte rate of 1 (8-bit mono at 1 Hz) and 64 MiB of sound: chunks of at
// least 4 KiB, 16,384 and two for the frames, not one per byte (64 million index entries).
TEST_F(AviWriterTest, ATinyByteRateStillGivesSoundChunksOfKilobytes) {
  addBmpFrames(2, 64, 48);
  writer.Width = 64;
  writer.Height = 48;
  writer.FileName = tmp.file("out.avi");
  // 64 << 20 = 67,108,864 bytes, all 0x80, the midpoint of unsigned 8-bit samples.
  const quint32 bytes = 64 << 20;
  ASSERT_TRUE(writeFile(tmp.file("work/Input.wav"),
                        testsupport::PcmWaveHeader(1, 1, 8, bytes) + QByteArray(qsizetype(bytes), '\x80')));
  writer.SetWavFileName(tmp.file("work/Input.wav"));
  writer.Write();
  const QJsonObject audio = stream(probe(writer.FileName, "-count_packets"), "audio");
  ASSERT_FALSE(audio.isEmpty());
  EXPECT_EQ(audio["sample_rate"].toString(), "1");
  // Chunks of at least 4096 bytes give at most 67,108,864 / 4096 = 16,384 sound packets, plus 2.
  EXPECT_LE(audio["nb_read_packets"].toString().toLongLong(), 2 + (64 << 20) / 4096);
  // Every byte there: ffmpeg gives two bytes for each 8-bit sample.
  EXPECT_EQ(decodedAudioBytes(writer.FileName), 2 * qint64(bytes));
}

TEST_F(AviWriterTest, PicturesOfAnotherSizeAreStretchedOrPlacedTopLeft) {
  auto* b = new TBitmap;
  owned << b;
  // A 4 x 2 picture in one colour, with a red pixel in its bottom-right corner, goes into an 8 x 4
  // frame.
  QImage small(4, 2, QImage::Format_RGB32);
  small.fill(QColor(10, 20, 30));
  small.setPixelColor(3, 1, QColor(200, 0, 0));
  b->Assign(small);
  writer.Bitmaps << b;
  writer.Width = 8;
  writer.Height = 4;
  writer.FileName = tmp.file("s.avi");
  auto frame = [&] {
    writer.Write();
    const QByteArray avi = testsupport::readBytes(writer.FileName);
    // 8 pixels x 3 bytes = 24 bytes a row, already a multiple of four. Times 4 rows, that is 96
    // bytes of frame data after the chunk header.
    return avi.mid(findChunk(avi, "00db") + 8, 8 * 3 * 4);
  };
  auto pixel = [](const QByteArray& f, int x, int y) {  // bottom-up BGR rows of 24 bytes
    // Rows are stored bottom first, so row y starts at (3 - y) x 24. The bytes of each pixel are
    // blue, green, red.
    const char* p = f.constData() + (3 - y) * 24 + x * 3;
    return QColor(uchar(p[2]), uchar(p[1]), uchar(p[0]));
  };
  writer.Stretch = false;
  QByteArray f = frame();
  // Unstretched, the source keeps its place at the top left, so its corner pixel (3, 1) stays red.
  EXPECT_EQ(pixel(f, 3, 1), QColor(200, 0, 0));
  EXPECT_EQ(pixel(f, 7, 3), QColor(10, 20, 30));  // the rest in the colour of pixel (0, 0)
  writer.Stretch = true;
  f = frame();
  // Stretched to twice the size, frame pixel (7, 3) maps to source (3, 1) and (0, 0) maps to (0,
  // 0).
  EXPECT_EQ(pixel(f, 7, 3), QColor(200, 0, 0));
  EXPECT_EQ(pixel(f, 0, 0), QColor(10, 20, 30));
}

// A width whose rows need padding to four bytes: ffmpeg reads every pixel back as it was.
TEST_F(AviWriterTest, RowsOfAnOddWidthComeBackWhole) {
  // Five pixels of 3 bytes make 15-byte rows, which need padding to 16. RGB888 matches ffmpeg's
  // rgb24 byte order, so scanlines compare byte for byte.
  QImage picture(5, 3, QImage::Format_RGB888);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 5; ++x) picture.setPixelColor(x, y, QColor(40 * x, 80 * y, 200 - 30 * x));
  auto* b = new TBitmap;
  owned << b;
  b->Assign(picture);
  writer.Bitmaps << b;
  writer.Width = 5;
  writer.Height = 3;
  writer.FileName = tmp.file("odd.avi");
  writer.Write();
  const testsupport::ChildRun ff = testsupport::RunChild(
      "ffmpeg", {"-v", "error", "-i", writer.FileName, "-frames:v", "1", "-f", "rawvideo", "-pix_fmt", "rgb24", "-"});
  ASSERT_TRUE(ff.succeeded()) << ff.why();
  const QByteArray got = ff.output;
  // ffmpeg's raw output has no row padding: 5 x 3 x 3 = 45 bytes.
  ASSERT_EQ(got.size(), 5 * 3 * 3);
  for (int y = 0; y < 3; ++y)
    EXPECT_EQ(got.mid(y * 15, 15), QByteArray(reinterpret_cast<const char*>(picture.constScanLine(y)), 15)) << "row " << y;
}

// The OpenDML form, with the segment limit lowered so it runs in a moment.
TEST_F(AviWriterTest, PastTheSegmentLimitTheFileGoesOpenDml) {
  addBmpFrames(30, 352, 288);
  ASSERT_TRUE(writeFile(tmp.file("work/Input.wav"), waveBytes(64.0)));
  writer.SetWavFileName(tmp.file("work/Input.wav"));
  writer.FileName = tmp.file("big.avi");
  writer.Width = 352;
  writer.Height = 288;
  writer.FrameTime = 2000;
  // 2 << 20 = 2 MiB per segment. 30 frames of 304,128 bytes plus 64 s x 176,400 bytes of sound,
  // about 20 MB, must spread over several AVIX segments.
  writer.SegmentLimit = 2 << 20;
  writer.Write();
  const QByteArray avi = testsupport::readBytes(writer.FileName);
  for (const char* tag : {"indx", "odml", "dmlh", "AVIX", "ix00", "ix01", "idx1"})
    EXPECT_GE(avi.indexOf(tag), 0) << tag;
  EXPECT_GE(avi.count("AVIX"), 5);
  const QJsonObject p = probe(writer.FileName);
  EXPECT_EQ(stream(p, "video")["nb_read_frames"].toString(), "30");
  // 64 s at 44,100 Hz gives 2,822,400 sample frames, while the video lasts 30 x 2 s = 60 s.
  EXPECT_EQ(stream(p, "audio")["nb_frames"].toString(), QString::number(64 * 44100));
  EXPECT_NEAR(stream(p, "video")["duration"].toString().toDouble(), 60.0, 0.01);
  // Every sample comes back: ffmpeg decodes the whole sound track of all segments.
  EXPECT_EQ(decodedAudioBytes(writer.FileName), 64 * 44100 * 4);
  EXPECT_TRUE(decodesCleanly(writer.FileName));
}

// A file past 1 GiB, 22 frames of 4096 x 4096: 1.1 GB in the temporary folder while it runs.
TEST_F(AviWriterTest, LargeFilePastOneGibibyte) {
  // One bitmap is put on the list 22 times but owned only once. Each frame is 4096 x 4096 x 3 =
  // 50,331,648 bytes, about 1.1 GB in all, more than 2^30 = 1,073,741,824.
  auto* b = new TBitmap;
  owned << b;
  b->Assign(framePicture(4096, 4096, 1));
  for (int i = 0; i < 22; ++i) writer.Bitmaps << b;
  ASSERT_TRUE(writeFile(tmp.file("work/Input.wav"), waveBytes(30.0)));
  writer.SetWavFileName(tmp.file("work/Input.wav"));
  writer.FileName = tmp.file("large.avi");
  writer.Width = 4096;
  writer.Height = 4096;
  writer.FrameTime = 1000;
  writer.Write();
  const qint64 size = QFileInfo(writer.FileName).size();
  EXPECT_GT(size, qint64(1) << 30);
  // OpenDML: an "AVI " RIFF and "AVIX" RIFFs after it, none past 1 GiB, together the whole file.
  const auto chunks = riffChunks(writer.FileName);
  ASSERT_GE(chunks.size(), 2);
  // Each RIFF adds its 8-byte header, its size and a pad byte when the size is odd. Together they
  // must cover the file exactly.
  qint64 total = 0;
  for (int i = 0; i < chunks.size(); ++i) {
    EXPECT_EQ(chunks[i].first, i == 0 ? QByteArray("AVI ") : QByteArray("AVIX")) << i;
    EXPECT_LE(chunks[i].second, qint64(1) << 30) << i;
    total += 8 + chunks[i].second + (chunks[i].second & 1);
  }
  EXPECT_EQ(total, size);
  const QJsonObject p = probe(writer.FileName, "-count_packets");
  EXPECT_EQ(stream(p, "video")["nb_read_packets"].toString(), "22");
  // 30 s x 44,100 Hz x 4 bytes per 16-bit stereo sample frame = 5,292,000 bytes.
  EXPECT_EQ(decodedAudioBytes(writer.FileName), 30 * 44100 * 4);
}

}  // namespace

TEST(BmpFile, TheHeaderCountsTheWholeFileAndTopDownRowsLoad) {
  testsupport::TempFolder tmp;
  // Saved: the size field (bytes 2 to 5) is the file's size on disk, header included.
  const QString saved = tmp.file("inp0001.bmp");
  ASSERT_TRUE(SaveBmp24(framePicture(3, 2, 0), saved));
  const QByteArray bytes = testsupport::readBytes(saved);
  EXPECT_EQ(qFromLittleEndian<quint32>(bytes.constData() + 2), quint32(QFileInfo(saved).size()));
  // Written by hand: 3 x 2, rows top first (a negative height), red above blue.
  QByteArray topDown(54, '\0');
  auto put32 = [&topDown](int at, qint32 v) { qToLittleEndian<qint32>(v, topDown.data() + at); };
  topDown[0] = 'B';
  topDown[1] = 'M';
  // 54 header bytes plus two rows of 12 bytes give a file size of 78, and the pixel data starts at
  // offset 54.
  put32(2, 54 + 2 * 12);
  put32(10, 54);
  // The fields that follow are a 40-byte info header, width 3, height -2 for rows stored top
  // first, one plane and 24 bits per pixel.
  put32(14, 40);
  put32(18, 3);
  put32(22, -2);
  topDown[26] = 1;
  topDown[28] = 24;
  for (const char* bgr : {"\x00\x00\xFF", "\x00\x00\xFF", "\x00\x00\xFF", "\xFF\x00\x00", "\xFF\x00\x00", "\xFF\x00\x00"}) {
    topDown.append(bgr, 3);
    // Each row is 3 x 3 = 9 bytes and is padded with 3 zero bytes to 12 once its third pixel is
    // in.
    if (topDown.size() == 54 + 9 || topDown.size() == 54 + 12 + 9) topDown.append(3, '\0');  // rows of 12 bytes
  }
  const QString path = tmp.file("inp0002.bmp");
  testsupport::writeBytes(path, topDown);
  TBitmap b;
  b.LoadFromFile(path);
  EXPECT_EQ(b.Width(), 3);
  EXPECT_EQ(b.Height(), 2);
  const QImage img = b.Image();
  ASSERT_EQ(img.size(), QSize(3, 2));
  // The first row in the file is the top row, so row 0 must load as red and row 1 as blue.
  EXPECT_EQ(img.pixel(1, 0), qRgb(255, 0, 0));
  EXPECT_EQ(img.pixel(1, 1), qRgb(0, 0, 255));
}
