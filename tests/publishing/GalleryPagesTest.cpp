// The text side of the gallery: template and style sheet bytes, sizes, grid, web names,
// escaping and the settings file.
#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <cfenv>
#include <sys/stat.h>

#include "BoundedRead.h"
#include "GalleryPages.h"
#include "Generate.h"
#include "IniFile.h"
#include "LimitedChild.h"
#include "TestSupport.h"

using namespace gallery;

namespace {
// The three Identity strings land in the pages as the expected bytes show. The first becomes the
// TITLE, the second stands before the program name in the author and description metadata, and the
// third ends the description.
const Identity kId{"Kalvora Bildergalerie", "Pixelwerk", "Bilder im Internet"};

// JoinLines ends every line with CRLF, the last one included, so each expected byte string also
// ends in \r\n.
QByteArray bytes(const QStringList& lines) { return JoinLines(lines); }
}  // namespace

// Whole byte strings are compared, so any change to a template's spacing, case or line ends fails
// here. The gallery footer differs from the page footer only by its leading </table>, which closes
// the table that the gallery header opens on its last line.
TEST(GalleryTemplates, GermanBytes) {
  EXPECT_EQ(bytes(GalleryHeader("GERMAN", kId, "Urlaub 2024")),
            QByteArray("<HTML><HEAD><TITLE>Kalvora Bildergalerie</TITLE>\r\n"
                       "<META NAME=\"author\" CONTENT=\"Pixelwerk Kalvora\">\r\n"
                       "<META NAME=\"description\" CONTENT=\"Seite erstellt mit Pixelwerk Kalvora Bilder im Internet\">\r\n"
                       "<META NAME=\"keywords\" CONTENT=\"Kalvora, diashow java, java script diashow, java diashow, bild diashow java script\">\r\n"
                       "<LINK href=\"layout.css\" rel=\"stylesheet\" type=\"text/css\">\r\n"
                       "</HEAD>\r\n"
                       "<BODY>\r\n"
                       "<CENTER><font face=\"Verdana,Arial\" size=\"3\"><b>Urlaub 2024</b></font><br><br>\r\n"
                       "<font face=\"Verdana,Arial\" size=\"1\">Klicken Sie auf die Bilder, um diese in Originalgr&ouml;&szlig;e zu sehen.</font></CENTER><BR>\r\n"
                       "<table width=\"100%\" border=\"0\" cellspacing=\"15\" cellpadding=\"0\">\r\n"));
  // The page header equals the first seven lines of the gallery header. It stops after <BODY>,
  // with neither the title block nor the table.
  EXPECT_EQ(bytes(PageHeader("GERMAN", kId)),
            QByteArray("<HTML><HEAD><TITLE>Kalvora Bildergalerie</TITLE>\r\n"
                       "<META NAME=\"author\" CONTENT=\"Pixelwerk Kalvora\">\r\n"
                       "<META NAME=\"description\" CONTENT=\"Seite erstellt mit Pixelwerk Kalvora Bilder im Internet\">\r\n"
                       "<META NAME=\"keywords\" CONTENT=\"Kalvora, diashow java, java script diashow, java diashow, bild diashow java script\">\r\n"
                       "<LINK href=\"layout.css\" rel=\"stylesheet\" type=\"text/css\">\r\n"
                       "</HEAD>\r\n"
                       "<BODY>\r\n"));
  EXPECT_EQ(bytes(GalleryFooter()), QByteArray("</table>\r\n<HR>\r\n<FONT FACE=Verdana,Arial Size=1>\r\n <CENTER>\r\n"
                                               " </CENTER>\r\n</FONT>\r\n</BODY>\r\n</HTML>\r\n"));
  EXPECT_EQ(bytes(PageFooter()), QByteArray("<HR>\r\n<FONT FACE=Verdana,Arial Size=1>\r\n <CENTER>\r\n"
                                            " </CENTER>\r\n</FONT>\r\n</BODY>\r\n</HTML>\r\n"));
}

// English and Swedish share one gallery header, which names the program Slidora in the author,
// description and keywords lines. The page headers differ: English keeps Kalvora and Swedish takes
// Slidora.
TEST(GalleryTemplates, EnglishAndSwedishBytes) {
  const QByteArray english("<HTML><HEAD><TITLE>Kalvora Bildergalerie</TITLE>\r\n"
                           "<META NAME=\"author\" CONTENT=\"Pixelwerk Slidora\">\r\n"
                           "<META NAME=\"description\" CONTENT=\"Created with Pixelwerk Slidora Bilder im Internet\">\r\n"
                           "<META NAME=\"keywords\" CONTENT=\"Slidora, slidshow java, java script slideshow, java slideshow\">\r\n"
                           "<LINK href=\"layout.css\" rel=\"stylesheet\" type=\"text/css\">\r\n"
                           "</HEAD>\r\n"
                           "<BODY>\r\n"
                           "<CENTER><font face=\"Verdana,Arial\" size=\"3\"><b>Holiday</b></font><br><br>\r\n"
                           "<font face=\"Verdana,Arial\" size=\"1\">Click the pictures to enlarge.</font></CENTER><BR>\r\n"
                           "<table width=\"100%\" border=\"0\" cellspacing=\"15\" cellpadding=\"0\">\r\n");
  EXPECT_EQ(bytes(GalleryHeader("ENGLISH", kId, "Holiday")), english);
  EXPECT_EQ(bytes(GalleryHeader("SWEDISH", kId, "Holiday")), english);
  const QByteArray page("<HTML><HEAD><TITLE>Kalvora Bildergalerie</TITLE>\r\n"
                        "<META NAME=\"author\" CONTENT=\"Pixelwerk Kalvora\">\r\n"
                        "<META NAME=\"description\" CONTENT=\"Page created with Pixelwerk Kalvora Bilder im Internet\">\r\n"
                        "<META NAME=\"keywords\" CONTENT=\"Kalvora, slidshow java, java script slideshow, java slideshow\">\r\n"
                        "<LINK href=\"layout.css\" rel=\"stylesheet\" type=\"text/css\">\r\n"
                        "</HEAD>\r\n"
                        "<BODY>\r\n");
  EXPECT_EQ(bytes(PageHeader("ENGLISH", kId)), page);
  // QByteArray::replace changes every occurrence. The first call renames the program in the
  // keywords line, and the second renames it in both the author and the description line.
  QByteArray swedish = page;
  swedish.replace("Kalvora, slidshow", "Slidora, slidshow").replace("Pixelwerk Kalvora", "Pixelwerk Slidora");
  EXPECT_EQ(bytes(PageHeader("SWEDISH", kId)), swedish);
}

// The one colour line appears six times: in BODY, in each of the four link selectors and in
// .content. Only BODY gets the background line, and the sheet starts with an empty CRLF line.
TEST(GalleryTemplates, StyleSheetBytes) {
  // Text red 255, green 128, blue 0; background the stored default 0.
  const QByteArray color = "\tcolor:#FF8000;\r\n";
  QByteArray expected = "\r\nBODY {\r\n\tFONT-FAMILY: Verdana, Helvetica;\r\n\tFONT-SIZE: 10px;\r\n"
                        "\tFONT-WEIGHT: normal;\r\n\tmargin-top:20px;\r\n\tmargin-left:0px;\r\n" + color +
                        "\tbackground-color :#000000;\r\n}\r\n";
  for (const char* sel : {"a:link {", "a:visited {", "a:active {", "a:hover {"})
    expected += QByteArray(sel) + "\r\n" + color + "}\r\n";
  expected += ".content {\r\n\tFONT-FAMILY: verdana, arial, helvetica;\r\n\tFONT-SIZE: 8pt;\r\n"
              "\tmargin-top:0px;\r\n\tmargin-left:0px;\r\n" + color + "}\r\n";
  EXPECT_EQ(bytes(CssLines(0x0080FF, 0)), expected);
}

// Colours are stored with red in the lowest byte. So 0x123456 reads as red 0x56, green 0x34 and
// blue 0x12, giving #563412, and 4 is red alone, giving #040000.
TEST(GalleryTemplates, ColorToHtmlTakesRedFromTheLowestByte) {
  EXPECT_EQ(ColorToHtml(0x0080FF), "#FF8000");
  EXPECT_EQ(ColorToHtml(4), "#040000");
  EXPECT_EQ(ColorToHtml(0xFFFFFF), "#FFFFFF");
  EXPECT_EQ(ColorToHtml(0x123456), "#563412");
}

// Markup characters become named entities, and anything outside ASCII becomes a decimal reference
// (ö &#246;, € &#8364;, ä &#228;, é &#233;). The loop then checks that no character of any header
// line is 0x80 or above.
TEST(GalleryTemplates, TitleAndIdentityAreWrittenAsText) {
  const Identity id{"<Meine> & \"Seite\"", "Jörg", "€"};
  const QStringList h = GalleryHeader("GERMAN", id, "<b>x</b> & \"q\" äé");
  EXPECT_EQ(h[0], "<HTML><HEAD><TITLE>&lt;Meine&gt; &amp; &quot;Seite&quot;</TITLE>");
  EXPECT_EQ(h[1], "<META NAME=\"author\" CONTENT=\"J&#246;rg Kalvora\">");
  EXPECT_TRUE(h[2].endsWith("Kalvora &#8364;\">"));
  // h[7] is the line that holds the gallery title.
  EXPECT_EQ(h[7], "<CENTER><font face=\"Verdana,Arial\" size=\"3\"><b>&lt;b&gt;x&lt;/b&gt; &amp; &quot;q&quot; "
                  "&#228;&#233;</b></font><br><br>");
  for (const QString& line : h)
    for (const QChar c : line) EXPECT_LT(c.unicode(), 0x80) << line.toStdString();
}

// Control characters, DEL included, also become decimal references, while space and tilde stay as
// they are.
TEST(GalleryText, EscapingAndLinks) {
  EXPECT_EQ(HtmlText("a\nb\tc"), "a&#10;b&#9;c");
  EXPECT_EQ(HtmlText(" ~\x7F"), " ~&#127;");  // the last plain character, then DEL
  // U+1F600 is a surrogate pair in a QString, yet it must come out as one reference to code point
  // 128512.
  EXPECT_EQ(HtmlText(QString::fromUtf8("😀")), "&#128512;");  // one reference, not two halves
  // UrlPart percent-encodes the UTF-8 bytes of special characters: # becomes %23, ł %C5%82, space
  // %20, ö %C3%B6 and % itself %25. Letters, digits, underscore and dot pass unchanged.
  EXPECT_EQ(UrlPart("a#b.html"), "a%23b.html");
  EXPECT_EQ(UrlPart(QString::fromUtf8("ł ö%.jpg")), "%C5%82%20%C3%B6%25.jpg");
  EXPECT_EQ(UrlPart("strand_x2x_thumb.jpg"), "strand_x2x_thumb.jpg");
}

// The table shows the mapping. The extension goes from the first dot on and letters are lowered. Ä
// Ö Ü ß become ae oe ue ss, brackets, asterisk and colon become x, & becomes a, and # stays.
// Space, é, €, ?, ! and a newline become _. A stem left empty becomes bild followed by its
// position in the list.
TEST(GalleryText, WebNameTable) {
  struct Case {
    const char* fileName;
    const char* web;
  } cases[] = {
      {"Strand (2).JPG", "strand_x2x"},
      {"Müller & Söhne.jpg", "mueller_a_soehne"},
      {"a.b.c", "a"},
      {".jpg", "bild1"},
      {"Café Größe €5!.jpg", "caf__groesse__5_"},
      {"ÄÖÜ*:?.jpg", "aeoeuexx_"},
      {"Straße#1.png", "strasse#1"},
      {"a\nb.jpg", "a_b"},
  };
  // Each name is converted alone as a one-element list, so the empty stem of .jpg is numbered 1.
  for (const Case& c : cases)
    EXPECT_EQ(WebNames({QString::fromUtf8(c.fileName)}), QStringList{QString::fromUtf8(c.web)}) << c.fileName;
}

TEST(GalleryText, WebNamesNeverCollide) {
  const QStringList names{"Foto.jpg", "foto.png", "FOTO.tif", "foto_2.jpg", ".jpg", "Gallery.jpg", "a.jpg",
                          "a_thumb.jpg", ".png"};
  const QStringList web = WebNames(names);
  EXPECT_EQ(web, (QStringList{"foto", "foto_2", "foto_3", "foto_2_2", "bild5", "gallery_2", "a", "a_thumb_2", "bild9"}));
  QSet<QString> files;
  // The comma expression inserts each name and yields true. So one EXPECT both checks that the
  // picture, thumbnail and page names of every web name are still unused and records them.
  for (const QString& b : web)
    for (const QString& f : {b + ".jpg", b + "_thumb.jpg", b + ".html"}) EXPECT_TRUE(!files.contains(f) && (files.insert(f), true)) << f.toStdString();
  EXPECT_FALSE(files.contains("gallery.html"));
}

// Six hundred two-byte characters make a 1200-byte stem. The web name plus _thumb.jpg, the longest
// of its .jpg, .html and _thumb.jpg names, must still fit in 255 UTF-8 bytes and must not become
// empty.
TEST(GalleryText, LongNamesStayWithinTheFileNameLimit) {
  const QString longName = QString(300, QChar(0x00E9)) + QString::fromUtf8("ł").repeated(300) + ".jpg";
  const QString web = WebNames({longName}).first();
  EXPECT_LE((web + "_thumb.jpg").toUtf8().size(), 255);
  EXPECT_FALSE(web.isEmpty());
}

// The shorter side of the picture is set to the setting and the other side is scaled. For
// 1600x1200 the height is 80 and the width 80·1600/1200 = 106.67, rounded to 107; the large width
// 250·4/3 = 333.33 gives 333. A square keeps both sides at the setting.
TEST(GallerySizes, TheSettingFixesTheShorterSide) {
  const Settings s;  // 80 and 250
  struct Case {
    int w, h, small, large, smallH, largeH;
  } cases[] = {
      {1600, 1200, 107, 333, 80, 250},
      {1200, 1600, 80, 250, 107, 333},
      {1000, 1000, 80, 250, 80, 250},
      {3000, 1000, 240, 750, 80, 250},
      {1056, 1024, 82, 258, 80, 250},  // 82.5 to the even 82
      {1120, 1024, 88, 273, 80, 250},  // 87.5 to the even 88
  };
  // The sizes may not depend on the direction the floating-point unit rounds in.
  const int oldMode = std::fegetround();
  // Each mode is set with fesetround and all of them must give identical results, which catches
  // any rounding that leans on the current mode. Nothing in the loop returns early, so the restore
  // after it is always reached.
  for (const int mode : {FE_TONEAREST, FE_UPWARD, FE_DOWNWARD, FE_TOWARDZERO}) {
    std::fesetround(mode);
    for (const Case& c : cases) {
      const PictureWidths pw = MeasureWidths(c.w, c.h, s);
      EXPECT_EQ(pw.small, c.small) << "mode " << mode << ", " << c.w << "x" << c.h;
      EXPECT_EQ(pw.large, c.large) << "mode " << mode << ", " << c.w << "x" << c.h;
      // ScaledHeight goes back from a width to a height. 107·1200/1600 = 80.25 gives 80, and
      // 333·1200/1600 = 249.75 gives 250.
      EXPECT_EQ(ScaledHeight(pw.small, c.w, c.h), c.smallH) << "mode " << mode;
      EXPECT_EQ(ScaledHeight(pw.large, c.w, c.h), c.largeH) << "mode " << mode;
    }
  }
  std::fesetround(oldMode);
  // A picture of zero width gives a small width of 0.
  EXPECT_EQ(MeasureWidths(0, 100, s).small, 0);
}

// The cases follow ceil(n/perRow) rows with the pictures spread evenly over them. For example, 5
// pictures at 4 per row need 2 rows of ceil(5/2) = 3 columns, each 100/3 = 33 percent wide,
// leaving 2·3−5 = 1 blank cell. 10 pictures give 3 rows of 4 and 2 blanks.
TEST(GalleryGrid, RowsAreBalanced) {
  struct Case {
    int n, perRow, rows, columns, width, blanks;
  } cases[] = {{5, 4, 2, 3, 33, 1}, {7, 4, 2, 4, 25, 1}, {10, 4, 3, 4, 25, 2}, {1, 4, 1, 1, 100, 0}, {4, 4, 1, 4, 25, 0},
               {3, 1, 3, 1, 100, 0}};
  for (const Case& c : cases) {
    const Grid g = GridFor(c.n, c.perRow);
    EXPECT_EQ(g.rows, c.rows) << c.n;
    EXPECT_EQ(g.columns, c.columns) << c.n;
    EXPECT_EQ(g.width, c.width) << c.n;
    Settings s;
    s.picProRow = c.perRow;
    // Every entry is the same 10x10 picture. Only the counts of row openings, blank cells and
    // sized picture cells in the overview body are checked against the grid.
    std::vector<PageEntry> entries(size_t(c.n), PageEntry{"p", "", 10, 10});
    const QStringList body = OverviewBody(entries, s);
    EXPECT_EQ(body.count("<tr>"), c.rows);
    EXPECT_EQ(body.count("<td align=\"center\">&nbsp;</td>"), c.blanks) << c.n;
    EXPECT_EQ(body.count("<td align=\"center\" width=\"" + QString::number(c.width) + "%\">"), c.n);
  }
  // No pictures, or zero pictures per row, give zero rows.
  EXPECT_EQ(GridFor(0, 4).rows, 0);
  EXPECT_EQ(GridFor(5, 0).rows, 0);
}

// The web name goes into the href and src percent-encoded (# as %23), and the width and height
// come from the entry. With textVisible set, the HTML-escaped caption follows the link. body[2] is
// the one picture cell among the five lines.
TEST(GalleryPagesBody, OverviewCellsWithAndWithoutFileNames) {
  Settings s;
  s.textVisible = true;
  std::vector<PageEntry> e{{"strand#1", "<b>x</b> & \"q\"", 107, 80}};
  QStringList body = OverviewBody(e, s);
  ASSERT_EQ(body.size(), 5);
  EXPECT_EQ(body[2], "<a href=\"strand%231.html\"><img src=\"strand%231_thumb.jpg\" width=\"107\" height=\"80\" border=\"0\" "
                     "alt=\"Klicken Sie auf das Bild, um es zu vergr&ouml;&szlig;ern\"><font face=\"Verdana,Arial\" size=\"1\">"
                     "</a><br>&lt;b&gt;x&lt;/b&gt; &amp; &quot;q&quot;</font>");
  // With file names shown instead, the name under the thumbnail is the unencoded web name plus
  // .html, and it sits inside the link.
  s.filenameVisible = true;
  s.textVisible = false;
  body = OverviewBody(e, s);
  EXPECT_EQ(body[2], "<a href=\"strand%231.html\"><img src=\"strand%231_thumb.jpg\" width=\"107\" height=\"80\" border=\"0\" "
                     "alt=\"Klicken Sie auf das Bild, um es zu vergr&ouml;&szlig;ern\"><br><font face=\"Verdana,Arial\" size=\"1\">"
                     "strand#1.html<br></a></font>");
}

// Navigation wraps: for the first of three pictures the previous link goes to the last, c, and for
// the last the next link goes to the first, a. The picture and the overview link both lead to
// gallery.html, and the language argument picks the link texts.
TEST(GalleryPagesBody, NavigationWrapsAround) {
  Settings s;
  s.filenameVisible = true;
  std::vector<PageEntry> e{{"a", "", 1, 1}, {"b", "", 1, 1}, {"c", "", 1, 1}};
  const QStringList first = PictureBody(e, 0, s, "GERMAN", "T");
  EXPECT_EQ(first, (QStringList{"<CENTER><font face=\"Verdana,Arial\" size=\"3\"><b>", "T", "</b></font><br>",
                                "<font face=\"Verdana,Arial\" size=\"2\">", "[<A HREF=\"c.html\">Voriges Bild</A>] ",
                                "[<A HREF=\"b.html\">N&auml;chstes Bild</A>] ",
                                "[<A HREF=\"gallery.html\">&Uuml;bersicht</A>]", "</font></CENTER>",
                                "<table height=\"75%\" width=\"100%\"><tr><td valign=\"center\">",
                                "<div align=\"center\"><a href=\"gallery.html\"><img src=\"a.jpg\" border=\"0\"></a>",
                                "<font face=\"Verdana,Arial\" size=\"1\"><br>a.jpg<br><br></font>", "</div>",
                                "<tr><td></table>"}));
  const QStringList last = PictureBody(e, 2, s, "ENGLISH", "T");
  EXPECT_EQ(last[4], "[<A HREF=\"b.html\">Backward</A>] ");
  EXPECT_EQ(last[5], "[<A HREF=\"a.html\">Forward</A>] ");
  EXPECT_EQ(last[6], "[<A HREF=\"gallery.html\">Overview</A>]");
}

TEST(GalleryPagesBody, ALongCaptionStaysOnOneLine) {
  Settings s;
  s.textVisible = true;
  const QString caption = QString("ä<\n").repeated(3400).left(10000);
  std::vector<PageEntry> e{{"a", caption, 1, 1}};
  const QStringList body = PictureBody(e, 0, s, "GERMAN", "T");
  EXPECT_EQ(body.size(), 13);
  EXPECT_TRUE(body[10].contains("&#228;&lt;&#10;"));
  EXPECT_FALSE(JoinLines(body).contains("<\n"));
}

// A missing file gives the defaults. After that, each bad value falls back on its own: 0, −5 and
// abc give 80, 250 and 4, an empty Compression gives 80, and 99999999, above 0xFFFFFF, gives 0.
// TextColor is read with its spaces trimmed, true is accepted in lower case, and ja counts as
// false.
TEST(GallerySettings, DefaultsAndBadValues) {
  testsupport::TempFolder tmp;
  const QString ini = tmp.file("Gallery.ini");
  Settings d = LoadSettings(ini);  // missing file
  EXPECT_EQ(d.smallPicX, 80);
  EXPECT_EQ(d.largePicX, 250);
  EXPECT_EQ(d.picProRow, 4);
  EXPECT_EQ(d.bkgColor, 0u);
  EXPECT_EQ(d.textColor, 0xFFFFFFu);
  EXPECT_TRUE(d.shapeVisible);
  EXPECT_FALSE(d.textVisible);
  ASSERT_TRUE(testsupport::writeBytes(ini, "[SETTINGS]\r\nSmallPicX=0\r\nLargePicX=-5\r\nPicProRow=abc\r\n"
                                           "Compression=\r\nBKGColor=99999999\r\nTextColor= 255 \r\n"
                                           "TextVisible=true\r\nFilenameVisible=ja\r\nShapeVisible=FALSE\r\n"));
  const Settings s = LoadSettings(ini);
  EXPECT_EQ(s.smallPicX, 80);
  EXPECT_EQ(s.largePicX, 250);
  EXPECT_EQ(s.picProRow, 4);
  EXPECT_EQ(s.compression, 80);
  EXPECT_EQ(s.bkgColor, 0u);
  EXPECT_EQ(s.textColor, 255u);
  EXPECT_TRUE(s.textVisible);
  EXPECT_FALSE(s.filenameVisible);
  EXPECT_FALSE(s.shapeVisible);
}

// The FTP password already in the file survives the save, and the group and other bits the file
// had are removed. Booleans are written as TRUE, including the ShapeVisible default.
TEST(GallerySettings, SavedOwnerOnlyAndReadBack) {
  testsupport::TempFolder tmp;
  const QString ini = tmp.file("Gallery.ini");
  ASSERT_TRUE(testsupport::writeBytes(ini, "[FTP]\r\npassword=geheim\r\n"));
  QFile::setPermissions(ini, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
  Settings s;
  s.smallPicX = 120;
  s.picProRow = 5;
  s.bkgColor = 0x00FF00;
  s.filenameVisible = true;
  ASSERT_EQ(SaveSettings(ini, s), kalvora::WriteFailure::None);
  EXPECT_EQ(QFileInfo(ini).permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
            QFileDevice::Permissions());
  const Settings r = LoadSettings(ini);
  EXPECT_EQ(r.smallPicX, 120);
  EXPECT_EQ(r.picProRow, 5);
  EXPECT_EQ(r.bkgColor, 0x00FF00u);
  EXPECT_TRUE(r.filenameVisible);
  EXPECT_EQ(kalvora::IniFile(ini).readString("FTP", "password"), "geheim");
  EXPECT_EQ(kalvora::IniFile(ini).readString("SETTINGS", "ShapeVisible"), "TRUE");
}

// The page templates are read as list files: a pipe or a file past the list cap in the place of
// one leaves the builder unusable at once. In a child, which a read that waits would keep until
// its deadline.
TEST(GalleryTemplates, APipeOrAHugeFileInPlaceOfATemplateIsRefused) {
  // Each template is a pair, base.ht1 and base.ht2, that TMake reads together. gut has both halves
  // intact, pipe has a FIFO with no writer as its .ht2, and gross has an .ht1 one byte past
  // kListFileLimit.
  testsupport::TempFolder dir;
  const QString folder = dir.path() + "/";
  for (const char* name : {"gut.ht1", "gut.ht2", "pipe.ht2", "gross.ht1"})
    ASSERT_TRUE(testsupport::writeBytes(folder + name, "<P>\r\n"));
  // The placeholder is removed first because mkfifo does not replace an existing name.
  ASSERT_TRUE(QFile::remove(folder + "pipe.ht2"));
  ASSERT_EQ(::mkfifo(QFile::encodeName(folder + "pipe.ht2").constData(), 0600), 0);
  // Copying in the intact half means each bad pair fails through its one bad file alone.
  ASSERT_TRUE(QFile::copy(folder + "gut.ht1", folder + "pipe.ht1"));
  ASSERT_TRUE(QFile::copy(folder + "gut.ht2", folder + "gross.ht2"));
  // resize pads the file with zero bytes up to the limit plus one.
  ASSERT_TRUE(QFile(folder + "gross.ht1").resize(kalvora::kListFileLimit + 1));
  // Each wrong result sets its own bit: 1 if the intact pair failed, 2 if the FIFO was accepted, 4
  // if the oversized file was accepted. An exit code of 0 means all three went as expected.
  const testsupport::ChildRun run = testsupport::RunInChild(
      [&] {
        int code = 0;
        if (!TMake(folder + "gut", folder + "gut.html").Ok()) code |= 1;
        if (TMake(folder + "pipe", folder + "pipe.html").Ok()) code |= 2;
        if (TMake(folder + "gross", folder + "gross.html").Ok()) code |= 4;
        return code;
      },
      0, 30);
  ASSERT_TRUE(run.exited) << "child ended by signal " << run.signal << (run.killedAtDeadline ? " at its deadline" : "");
  EXPECT_EQ(run.exitCode, 0);
}
