// Reading a folder of 12-megapixel JPEGs into the source list (conversion check, cached
// thumbnails, list) against vipsthumbnail making 70-pixel-high thumbnails of the same folder,
// and opening a slideshow of 1000 pictures with and without its thumbnails present.
// KALVORA_BENCH_PICTURES sets the number of large pictures (default 200); the smallest run
// (BenchSize.h) reads 3 small pictures and opens 20.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>

#include "BenchProgram.h"
#include "BenchSize.h"
#include "DecodeAhead.h"
#include "FileOps.h"
#include "Language.h"
#include "PxBitmap.h"
#include "PxFile.h"
#include "PxPaint.h"
#include "StringList.h"
#include "fMain.h"

namespace {
// Owned by main and set before any benchmark runs; the vipsthumbnail benchmark writes its output
// folder inside it.
QTemporaryDir* work = nullptr;
// Points at main's form, which must exist before RunSpecifiedBenchmarks, since every benchmark
// calls into it.
TMainForm* form = nullptr;
QString sourceFolder, archiveFolder;
int slideshowPictures = 1000;
// Each benchmark stores the wall time of its last iteration here for the summary in main; a
// benchmark left out by a filter leaves 0, which the ratio guards there check.
double shellSeconds = 0, vipsSeconds = 0, openWithSeconds = 0, openWithoutSeconds = 0;
// The same with every picture read on the main thread alone (the reading before the workers).
double shellOneThreadSeconds = 0, openWithoutOneThreadSeconds = 0;

// Channel values wrap through the uchar cast, e.g. x = 40 and seed 3 give 283, stored as 27; the
// seed makes every picture's bytes differ.
void writeJpeg(const QString& path, int w, int h, int seed) {
  QImage img(w, h, QImage::Format_RGB888);
  for (int y = 0; y < h; ++y) {
    uchar* line = img.scanLine(y);
    for (int x = 0; x < w; ++x) {
      line[3 * x] = uchar(x * 7 + seed);
      line[3 * x + 1] = uchar(y * 5);
      line[3 * x + 2] = uchar((x ^ y) + seed * 3);
    }
  }
  px::Bitmap bmp;
  px::FromQImage(img, bmp);
  px::SaveBitmap(path.toStdString(), bmp, px::kFormatJpeg422, 24, 22);
}

// Names from FindFiles are appended to the folder, so the folder must end with '/'.
void clearFolder(const QString& folder, const QString& mask) {
  for (const QString& n : kalvora::FindFiles(folder, mask)) QFile::remove(folder + n);
}

// Argument 1 means one thread (worker count -1), 0 means the workers (worker count 0).
void BM_ReadFolder(benchmark::State& state) {
  const bool oneThread = state.range(0) != 0;
  DecodeAhead::SetWorkerCount(oneThread ? -1 : 0);
  for (auto _ : state) {
    // The thumbnail cache is emptied outside the timing, so each timed read makes every thumbnail
    // anew.
    state.PauseTiming();
    clearFolder(form->FAppDir + "thumbs/", "*.*");
    state.ResumeTiming();
    QElapsedTimer t;
    t.start();
    form->BilderEinlesen(sourceFolder);
    (oneThread ? shellOneThreadSeconds : shellSeconds) = t.nsecsElapsed() / 1e9;
  }
  // Puts the workers back, so the registration order of the runs does not change the later
  // benchmarks.
  DecodeAhead::SetWorkerCount(0);
  state.counters["pictures"] = form->FileListBox->Count();
}

// "-s x70" asks for 70 pixels high, and "%s" names each output after its input; all files go to
// one call, so the program starts once.
void BM_Vipsthumbnail(benchmark::State& state) {
  const QString out = work->path() + "/vips/";
  QDir().mkpath(out);
  QStringList args{"-s", "x70", "-o", out + "%s.jpg"};
  for (const QString& n : kalvora::FindFiles(sourceFolder, "*.jpg")) args << sourceFolder + n;
  for (auto _ : state) {
    state.PauseTiming();
    clearFolder(out, "*.*");
    state.ResumeTiming();
    QElapsedTimer t;
    t.start();
    // The call blocks until vipsthumbnail exits, so the timer covers the whole process.
    QProcess::execute("vipsthumbnail", args);
    vipsSeconds = t.nsecsElapsed() / 1e9;
  }
}

// The arguments are {thumbnails present, one thread}.
void BM_OpenSlideshow(benchmark::State& state) {
  const bool withThumbs = state.range(0) != 0;
  const bool oneThread = state.range(1) != 0;
  DecodeAhead::SetWorkerCount(oneThread ? -1 : 0);
  // An untimed open first creates the _THUMB files, so the with-thumbnails runs find them.
  form->OpenArchive("Archive_0100");  // thumbnails made once
  for (auto _ : state) {
    // Without thumbnails, their files are removed before each timed open, so each open makes them
    // again.
    if (!withThumbs) {
      state.PauseTiming();
      clearFolder(archiveFolder, "_THUMB*");
      state.ResumeTiming();
    }
    QElapsedTimer t;
    t.start();
    form->OpenArchive("Archive_0100");
    (withThumbs ? openWithSeconds : oneThread ? openWithoutOneThreadSeconds : openWithoutSeconds) =
        t.nsecsElapsed() / 1e9;
  }
  // Puts the workers back for whatever runs next.
  DecodeAhead::SetWorkerCount(0);
  state.counters["pictures"] = form->DiashowListBox->Count();
}

// Real time is reported because work done on worker threads would not show in the main thread's
// CPU time.
BENCHMARK(BM_ReadFolder)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReadFolder)->Arg(0)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Vipsthumbnail)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
// Three iterations with thumbnails; the stored time is that of the last one.
BENCHMARK(BM_OpenSlideshow)->Args({1, 0})->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_OpenSlideshow)->Args({0, 1})->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_OpenSlideshow)->Args({0, 0})->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
}  // namespace

// The platform must be set before QApplication is built, as it is chosen then.
int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  QTemporaryDir dir;
  work = &dir;
  const QString appDir = dir.path() + "/app/";
  // Without the program folder no form can start, so the run ends with 1.
  if (!MakeProgramFolder(appDir)) return 1;
  // The program folder and HOME are pointed into the temporary folder before the form is created
  // at its construction below.
  qputenv("KALVORA_APPDIR", appDir.toUtf8());
  qputenv("HOME", (dir.path() + "/home").toUtf8());
  QDir().mkpath(dir.path() + "/home");
  // Questions the program asks while this scope lives go to the scripted prompter; NameQuestions
  // counts them.
  kalvora::ScriptedPrompter prompter;
  kalvora::PrompterScope answers(prompter);

  // 200 pictures normally, 3 in the smallest run; the count goes into the summary.
  const int count = benchsize::Pictures(200, 3);
  const int w = benchsize::PictureWidth(), h = benchsize::PictureHeight();
  slideshowPictures = benchsize::Pick(1000, 20);
  sourceFolder = dir.path() + "/fotos/";
  QDir().mkpath(sourceFolder);
  std::fprintf(stderr, "Writing %d pictures of %dx%d...\n", count, w, h);
  // arg(i, 4, 10, '0') pads to four digits, e.g. 7 gives foto0007.jpg.
  for (int i = 0; i < count; ++i) writeJpeg(sourceFolder + QString("foto%1.jpg").arg(i, 4, 10, QChar('0')), w, h, i);

  LoadLanguage();
  TMainForm main;
  form = &main;
  // The start finds everything it needs: a question here means the benchmark's folder is wrong.
  if (NameQuestions(prompter) > 0) return 1;
  // A slideshow of 1000 pictures.
  archiveFolder = main.FArchiveRoot + "Archive_0100/";
  // The archive lies under the form's FArchiveRoot, so it can only be built after the form exists.
  QDir().mkpath(archiveFolder);
  kalvora::StringList lines;
  for (int i = 0; i < slideshowPictures; ++i) {
    const QString name = QString("bild%1.jpg").arg(i, 4, 10, QChar('0'));
    // Only the first 8 pictures are encoded; the rest are copies, e.g. bild0013.jpg is a copy of
    // bild0005.jpg (13 % 8 = 5).
    if (i < 8) writeJpeg(archiveFolder + name, 1024, 768, i);
    else QFile::copy(archiveFolder + QString("bild%1.jpg").arg(i % 8, 4, 10, QChar('0')), archiveFolder + name);
    // One line per picture: the file name, then " | Bild " and its index.
    lines.add(name + " | Bild " + QString::number(i));
  }
  lines.saveToFile(archiveFolder + "Pictures.ini");
  kalvora::StringList ini;
  ini.add("[DIASHOW]");
  ini.add("Titel=Tausend");
  ini.add("Time=5");
  ini.saveToFile(archiveFolder + "Diashow.ini");

  // Parses the benchmark flags only after all inputs exist, since every benchmark reads them.
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  // Called again after the runs; its count is not checked.
  NameQuestions(prompter);
  // A zero divisor prints a ratio of 0 instead of dividing.
  std::printf("Reading %d pictures into the source list: %.2f s, vipsthumbnail: %.2f s, ratio %.2f\n", count,
              shellSeconds, vipsSeconds, vipsSeconds > 0 ? shellSeconds / vipsSeconds : 0.0);
  std::printf("Opening a slideshow of %d pictures: %.2f s with thumbnails, %.2f s without, ratio %.2f\n",
              slideshowPictures, openWithSeconds, openWithoutSeconds, openWithSeconds > 0 ? openWithoutSeconds / openWithSeconds : 0.0);
  std::printf("Workers against one thread: reading the folder %.2f s against %.2f s, speed-up %.2f; vipsthumbnail "
              "against the workers %.2f\n",
              shellSeconds, shellOneThreadSeconds, shellSeconds > 0 ? shellOneThreadSeconds / shellSeconds : 0.0,
              shellSeconds > 0 ? vipsSeconds / shellSeconds : 0.0);
  std::printf("Opening %d pictures without thumbnails: %.2f s with workers against %.2f s on one thread, speed-up "
              "%.2f\n",
              slideshowPictures, openWithoutSeconds, openWithoutOneThreadSeconds,
              openWithoutSeconds > 0 ? openWithoutOneThreadSeconds / openWithoutSeconds : 0.0);
  return 0;
}
