// The generated gallery in a real browser: Debian's headless Chromium, driven through its
// DevTools protocol by gallery_browser.py, looks at every page the way a visitor does.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>

#include "LimitedChild.h"
#include "OutsideTool.h"
#include "PublishingFixture.h"
#include "fHTML.h"

using pubtest::PublishingTest;

namespace {
// Holds markup, quotes, an ampersand and non-ASCII characters. The pages must show it literally,
// and only one bold element may exist, so it must be escaped.
const QString kCaption = QString::fromUtf8("<b>x</b> & \"q\" ä €");

class GalleryBrowserTest : public PublishingTest {
 protected:
  void SetUp() override {
    // Checked before the base set-up, so a skipped test builds nothing.
    KV_NEED_TOOL("chromium");
    PublishingTest::SetUp();
    // The awkward names cover parentheses, umlauts with an ampersand, #, several dots, a bare
    // extension, and two names that differ only in case and extension.
    addPicture("Strand (2).JPG", 640, 480, kCaption, QColor(30, 120, 200));
    addPicture(QString::fromUtf8("Müller & Söhne.jpg"), 300, 400, "Zweites", QColor(200, 200, 30));
    addPicture(QString::fromUtf8("Straße#1.png"), 500, 500, "", QColor(30, 200, 30));
    addPicture("a.b.c.jpg", 400, 200, "", QColor(200, 30, 200));
    addPicture(".jpg", 320, 240, "", QColor(90, 90, 90));
    addPicture("Foto.jpg", 320, 240, "", QColor(250, 250, 250));
    addPicture("foto.png", 240, 320, "", QColor(10, 10, 10));
    form->TitleEdit->setText(QString::fromUtf8("Sommer & Sonne ä"));
  }

  // Generates with the colours given (0xBBGGRR, as Gallery.ini stores them) and looks at the result
  // in the browser.
  QJsonObject generateAndLook(uint32_t background, uint32_t text, const QString& shotPrefix) {
    // Written before the html window is made, so the generation uses these colours and switches.
    shelltest::writeText(appDir + "Gallery.ini",
                         QStringLiteral("[SETTINGS]\r\nBKGColor=%1\r\nTextColor=%2\r\nTextVisible=TRUE\r\n"
                                        "FilenameVisible=TRUE\r\nShapeVisible=TRUE\r\n")
                             .arg(background)
                             .arg(text)
                             .toUtf8());
    THTMLForm html;
    html.show();
    EXPECT_TRUE(html.BitBtn1Click());
    // Screenshots land in the test output folder, named "gallery-" plus the prefix.
    const QString out = QString(KALVORA_TEST_OUTPUT_DIR) + "/gallery-";
    QDir().mkpath(QFileInfo(out).path());
    // No address-space limit: the browser the script starts reserves far more than it uses.
    const testsupport::ChildRun r = testsupport::RunChild(
        "/usr/bin/python3", {QString(KALVORA_SOURCE_DIR) + "/tests/publishing/gallery_browser.py", appDir + "gallery",
                             out + shotPrefix});
    EXPECT_TRUE(r.succeeded()) << r.why();
    // Output that is not JSON gives an empty object, which checkReport's first assertion catches.
    return QJsonDocument::fromJson(r.output).object();
  }

  // Reverses the stored order: 0x402010 gives rgb(16, 32, 64).
  static QString rgb(uint32_t c) {
    return QStringLiteral("rgb(%1, %2, %3)").arg(c & 0xFF).arg((c >> 8) & 0xFF).arg((c >> 16) & 0xFF);
  }

  void checkReport(const QJsonObject& r, uint32_t background, uint32_t text) {
    ASSERT_FALSE(r.isEmpty());
    EXPECT_TRUE(r["failed"].toArray().isEmpty()) << QJsonDocument(r["failed"].toArray()).toJson().toStdString();
    const QJsonArray pages = r["pages"].toArray();
    // Ten pages. The overview comes first and the first picture page second, as the checks below
    // read pages[0] and pages[1].
    ASSERT_EQ(pages.size(), 1 + 1 + 7 + 1);
    for (const QJsonValue& v : pages) {
      const QJsonObject page = v.toObject();
      const std::string url = page["url"].toString().toStdString();
      EXPECT_EQ(page["title"].toString(), "Kalvora Bildergalerie") << url;
      EXPECT_EQ(page["color"].toString(), rgb(text)) << url;
      EXPECT_EQ(page["background"].toString(), rgb(background)) << url;
      for (const QJsonValue& i : page["images"].toArray()) {
        const QJsonObject img = i.toObject();
        EXPECT_TRUE(img["complete"].toBool() && img["naturalWidth"].toInt() > 0) << url << " " << img["src"].toString().toStdString();
        // An image without a width attribute skips the size check. Where the attribute is set, it
        // must equal the natural size as text.
        if (!img["width"].isNull()) {
          EXPECT_EQ(QString::number(img["naturalWidth"].toInt()), img["width"].toString()) << url;
          EXPECT_EQ(QString::number(img["naturalHeight"].toInt()), img["height"].toString()) << url;
        }
      }
      for (const QJsonValue& l : page["links"].toArray())
        EXPECT_TRUE(l.toObject()["exists"].toBool()) << url << " -> " << l.toObject()["href"].toString().toStdString();
    }
    const QJsonObject overview = pages[0].toObject();
    EXPECT_EQ(overview["images"].toArray().size(), 7);
    // Eight cells for seven images leave one cell over, matched by the single non-breaking space.
    EXPECT_EQ(overview["rows"].toInt(), 2);
    EXPECT_EQ(overview["cells"].toInt(), 8);
    EXPECT_EQ(overview["nbsp"].toInt(), 1);
    // Caption and title arrive as text: no element made of them.
    EXPECT_TRUE(overview["text"].toString().contains(kCaption)) << overview["text"].toString().toStdString();
    EXPECT_TRUE(overview["text"].toString().contains(QString::fromUtf8("Sommer & Sonne ä")));
    // A single bold element on the page means the caption's own <b> was not turned into markup.
    EXPECT_EQ(overview["bold"].toInt(), 1);
    const QJsonObject first = pages[1].toObject();
    EXPECT_TRUE(first["text"].toString().contains(kCaption));
    EXPECT_EQ(first["bold"].toInt(), 1);
    EXPECT_TRUE(r["forward_returns"].toBool());
    EXPECT_TRUE(r["back_target"].toString().endsWith("/foto_2.html")) << r["back_target"].toString().toStdString();
    // Each screenshot must be larger than 1000 bytes.
    for (const QJsonValue& s : r["shots"].toArray()) EXPECT_GT(QFileInfo(s.toString()).size(), 1000);
  }
};
}  // namespace

TEST_F(GalleryBrowserTest, EveryPageLoadsLinksAndShowsTextAsText) {
  // A dark and a light pair with different prefixes, so the second run's screenshots do not
  // overwrite the first. The text colour 0xE0F0FF is rgb(255, 240, 224).
  const uint32_t background = 0x402010, text = 0xE0F0FF;
  checkReport(generateAndLook(background, text, "dark-"), background, text);
  const uint32_t background2 = 0xFFFFFF, text2 = 0x800000;
  checkReport(generateAndLook(background2, text2, "light-"), background2, text2);
}
