// The products made through the main window, reduced to digests: every printed page as pdftoppm
// draws it and every gallery file (its pixels for a picture), compared with the digests recorded
// in tests/publishing/products/, so a change to a product fails here. They were recorded once and
// checked by looking at the pages and the gallery. When a product changes on purpose, look at it
// again and record the new digests: with KV_PRODUCTS_OUT set every product's digests are written
// there, the decoded video frames' too, which also compares two builds product by product.
#include <QCryptographicHash>
#include <QPainter>
#include <QRadioButton>
#include <QTabWidget>
#include <algorithm>

#include "PrintFixture.h"
#include "fAnweisung.h"
#include "fDVD.h"
#include "fHTML.h"
#include "fPrintSelect.h"
#include "fPrintSize.h"
#include "fWizardDVD.h"

using namespace printtest;
using prodtest::gradientPicture;
using prodtest::ModalDriver;

namespace {

QString md5(const QByteArray& b) { return QString::fromLatin1(QCryptographicHash::hash(b, QCryptographicHash::Md5).toHex()); }

QString pixelDigest(const QImage& img) {
  const QImage x = img.convertToFormat(QImage::Format_RGB32);
  QByteArray bytes;
  for (int y = 0; y < x.height(); ++y) bytes.append(reinterpret_cast<const char*>(x.constScanLine(y)), x.width() * 4);
  return QString("%1x%2 %3").arg(x.width()).arg(x.height()).arg(md5(bytes));
}

class ProductsSameTest : public PrintTest {
 protected:
  // Writes the digests where KV_PRODUCTS_OUT names, one file per product.
  void keep(const QString& product, const QStringList& lines) {
    ASSERT_FALSE(lines.isEmpty());
    const QString dir = qEnvironmentVariable("KV_PRODUCTS_OUT");
    if (dir.isEmpty()) return;
    QDir().mkpath(dir);
    QFile f(dir + "/" + product + ".txt");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write((lines.join('\n') + '\n').toUtf8());
  }
  // Keeps the digests as above and compares them with the recorded ones, line by line.
  void compare(const QString& product, const QStringList& lines) {
    keep(product, lines);
    const QString file = QString(KALVORA_SOURCE_DIR) + "/tests/publishing/products/" + product + ".txt";
    const QStringList recorded = QString::fromUtf8(testsupport::readBytes(file)).split('\n', Qt::SkipEmptyParts);
    ASSERT_FALSE(recorded.isEmpty()) << "no digests recorded in " << file.toStdString();
    for (qsizetype i = 0; i < std::max(lines.size(), recorded.size()); ++i)
      EXPECT_EQ(lines.value(i).toStdString(), recorded.value(i).toStdString())
          << product.toStdString() << ", line " << i + 1 << " of " << file.toStdString();
  }
  QStringList pages(const QString& pdf) {
    QStringList out;
    const int n = pdfPages(pdf);
    for (int p = 1; p <= n; ++p) out << pixelDigest(pdfPage(pdf, p));
    return out;
  }
  void gradientShow(const QString& folder, int n) {
    std::vector<Pic> pics;
    const QStringList captions{"<b>Bar</b> & \"Tom's\"", "Ein sehr langer Bildtext, der genau achtundfuenfzig Zeiche",
                               QString::fromUtf8("Grüße"), "Kurz"};
    for (int i = 0; i < n; ++i) pics.push_back({QString("g%1.jpg").arg(i + 1), 0, 0, QColor(), captions[i % 4]});
    for (int i = 0; i < n; ++i)
      ASSERT_TRUE(gradientPicture(320 + 40 * i, 240, i).save(root + folder + QString("/g%1.jpg").arg(i + 1), "JPG"));
    openShow(folder, QString::fromUtf8("Sommer & Meer"), pics);
  }
};

}  // namespace

// The video is made and decodes to every frame; its digests are kept for comparing two builds.
TEST_F(ProductsSameTest, VideoDecodesFrameByFrame) {
  KV_NEED_TOOL("ffmpeg");
  shelltest::writeText(appDir + "empty.wav", prodtest::waveBytes(44100, 2, 44100 * 12));
  QDir().mkpath(appDir + "recom");
  ASSERT_TRUE(QFile::copy(KALVORA_RECOM_DIR "TessaroImage_VCD.jpg", appDir + "recom/TessaroImage_VCD.jpg"));
  QDir().mkpath(root + "Archive_0040");
  gradientShow("Archive_0040", 3);
  prompter.answerMessage(kalvora::mrOk);
  mf->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(mf));
  mf->SecEdit->selectAll();
  QTest::keyClicks(mf->SecEdit, "1");
  mf->ONRadioButton->click();
  mf->SpinEdit1->setValue(3);
  mf->TextCheckBox->setChecked(true);
  modal.handlers["MakeWizzard"] = [](QWidget* w) {
    QTest::mouseClick(w->findChild<QRadioButton*>("DVDRadioButton"), Qt::LeftButton);
    ModalDriver::finish(w, kalvora::mrOk);
  };
  modal.handlers["DVDWizardForm"] = [](QWidget* w) {
    auto* wiz = static_cast<TDVDWizardForm*>(w);
    QTest::mouseClick(wiz->NanoVCDRadioButton, Qt::LeftButton);
    QTest::mouseClick(wiz->PalRadioButton, Qt::LeftButton);
    QTest::mouseClick(wiz->WeiterBitBtn, Qt::LeftButton);
  };
  modal.handlers["AnweisungForm"] = [](QWidget* w) { static_cast<TAnweisungForm*>(w)->SetModalResult(1); };
  QTimer hintCloser;
  hintCloser.setInterval(20);
  QObject::connect(&hintCloser, &QTimer::timeout, [] {
    if (auto* h = qobject_cast<TAnweisungForm*>(QApplication::activeModalWidget())) h->SetModalResult(1);
  });
  hintCloser.start();
  mf->PageControl1->setCurrentIndex(2);
  QTest::mouseClick(mf->MakeDiashowBitBtn, Qt::LeftButton);
  ASSERT_NE(DVDForm, nullptr);
  ASSERT_FALSE(DVDForm->Failed()) << testsupport::readBytes(DVDForm->LogFile()).toStdString();
  const QString out = DVDForm->ResultFile();
  ASSERT_TRUE(QFileInfo(out).isFile());
  const testsupport::ChildRun ff =
      testsupport::RunChild("ffmpeg", {"-v", "error", "-i", out, "-an", "-f", "framemd5", "-"});
  ASSERT_TRUE(ff.succeeded()) << ff.why();
  QStringList frames;
  for (const QString& l : QString::fromUtf8(ff.output).split('\n'))
    if (!l.startsWith('#') && !l.isEmpty()) frames << l;
  EXPECT_GT(frames.size(), 3 * 25);
  keep("video", frames);
}

TEST_F(ProductsSameTest, PrintedPagesAreTheRecordedOnes) {
  QDir().mkpath(root + "Archive_0041");
  gradientShow("Archive_0041", 4);
  // Every picture at 10x15 with captions and headline, the chosen ones on A5, the sheet.
  modal.handlers["PrintSizeWizard"] = [](QWidget* w) {
    auto* f = static_cast<TPrintSizeWizard*>(w);
    auto* r = f->findChild<QRadioButton*>("RadioButton10_15");
    QTest::mouseClick(r, Qt::LeftButton, {}, QPoint(4, r->height() / 2));
    f->TextCheckBox->setChecked(true);
    f->HeadLineCheckBox->setChecked(true);
    f->SaveBitBtn->click();
  };
  mf->PreselectProduction(Production::PrintAll);
  modal.handlers["PrintSelectForm"] = [](QWidget* w) {
    auto* f = static_cast<TPrintSelectForm*>(w);
    for (int row : {1, 2})
      QTest::mouseClick(f->MarkupCheckList1->viewport(), Qt::LeftButton, {}, f->MarkupCheckList1->CheckRect(row).center());
    f->PrintBitBtn->click();
  };
  modal.handlers["PrintSizeWizard"] = [](QWidget* w) {
    auto* f = static_cast<TPrintSizeWizard*>(w);
    auto* r = f->findChild<QRadioButton*>("DINA5RadioButton");
    QTest::mouseClick(r, Qt::LeftButton, {}, QPoint(4, r->height() / 2));
    f->TextCheckBox->setChecked(true);
    f->HeadLineCheckBox->setChecked(false);
    f->SaveBitBtn->click();
  };
  mf->PreselectProduction(Production::PrintSelected);
  mf->PreselectProduction(Production::Thumbnails);
  ASSERT_EQ(jobs.size(), 3);
  QStringList lines;
  for (const QString& job : jobs) lines << QFileInfo(job).fileName() << pages(job);
  compare("prints", lines);
}

TEST_F(ProductsSameTest, GalleryFilesAreTheRecordedOnes) {
  QDir().mkpath(root + "Archive_0042");
  gradientShow("Archive_0042", 4);
  mf->TitleEdit->setText(QString::fromUtf8("Sommer & Meer"));
  modal.handlers["HTMLForm"] = [](QWidget* w) { static_cast<THTMLForm*>(w)->BitBtn1->click(); };
  mf->PreselectProduction(Production::Gallery);
  const QString folder = appDir + "gallery/";
  QStringList lines;
  for (const QString& f : QDir(folder).entryList(QDir::Files, QDir::Name)) {
    const QByteArray bytes = testsupport::readBytes(folder + f);
    lines << f + " " + (f.endsWith(".jpg") ? pixelDigest(QImage::fromData(bytes)) : md5(bytes));
  }
  EXPECT_GE(lines.size(), 2 + 3 * 4);
  compare("gallery", lines);
}
