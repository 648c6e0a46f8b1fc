/*
 * Helpers for the web gallery: they load and save its settings in the SETTINGS section of an INI
 * file, escape text for HTML, percent-encode link targets, derive unique lower-case base names for
 * the output files, work out picture widths and the overview grid, and build the HTML and CSS as
 * lists of lines. JoinLines turns such a list into UTF-8 with CRLF endings. The language string
 * "GERMAN" selects German texts; any other value gets English ones.
 */
#include "GalleryPages.h"

#include <QFile>
#include <QFileInfo>
#include <cmath>

#include "IniFile.h"
#include "Language.h"
#include "NameLines.h"
#include "Rounding.h"

namespace gallery {

namespace {
const QString kSection = QStringLiteral("SETTINGS");
constexpr uint32_t kEarlierTextColor = 4;

bool isGerman(const QString& language) { return language == QLatin1String("GERMAN"); }
bool isSwedish(const QString& language) { return language == QLatin1String("SWEDISH"); }

// Reads a base-10 integer after trimming; a missing, non-numeric or out-of-range value gives def,
// so " 150 " gives 150 while "abc", or 0 when min is 1, gives def.
int readNumber(const kalvora::IniFile& ini, const char* key, int def, int min, int max) {
  bool ok = false;
  const int v = ini.readString(kSection, QLatin1String(key)).trimmed().toInt(&ok, 10);
  return ok && v >= min && v <= max ? v : def;
}

// Only "TRUE", in any letter case, counts as true; a missing key takes def, so the empty default
// reads as false.
bool readFlag(const kalvora::IniFile& ini, const char* key, const char* def) {
  return ini.readString(kSection, QLatin1String(key), QLatin1String(def)).trimmed().toUpper() == "TRUE";
}

QString titleLine(const Identity& id) { return "<HTML><HEAD><TITLE>" + HtmlText(id.siteTitle) + "</TITLE>"; }

// The content is inserted as given; callers pass text that is already escaped, or fixed literals.
QString meta(const char* name, const QString& content) {
  return QStringLiteral("<META NAME=\"%1\" CONTENT=\"%2\">").arg(QLatin1String(name), content);
}

// Already written with HTML entities, and used on the overview page whatever the language.
const char* const kAltText = "Klicken Sie auf das Bild, um es zu vergr&ouml;&szlig;ern";
const char* const kFont1 = "<font face=\"Verdana,Arial\" size=\"1\">";

// A file name under a picture: a long one is shortened in the middle, so that it never makes its
// column wider than the others (the link keeps the whole name).
constexpr int kLongestShownName = 32;
QString shownName(const QString& name) { return HtmlText(shellwin::ShownName(name, kLongestShownName)); }

// Longest web base name in UTF-8 bytes: room for "_thumb.jpg" and a collision number.
constexpr int kMaxBaseBytes = 200;

// Cuts at whole code points, so a multi-byte character is never split: a 2-byte character at bytes
// 200 and 201 is dropped and the result has 199 bytes.
QString shorten(const QString& base) {
  if (base.toUtf8().size() <= kMaxBaseBytes) return base;
  QString out;
  int bytes = 0;
  for (const char32_t c : base.toUcs4()) {
    const QString ch = QString::fromUcs4(&c, 1);
    const int n = int(ch.toUtf8().size());
    if (bytes + n > kMaxBaseBytes) break;
    out += ch;
    bytes += n;
  }
  return out;
}
}  // namespace

Identity DefaultIdentity() {
  return {QStringLiteral("Kalvora Bildergalerie"), QStringLiteral("Pixelwerk"), QStringLiteral("Bilder im Internet")};
}

// Every value falls back to the matching member of a default Settings; colours are limited to 24
// bits, and the compression accepts any int.
Settings LoadSettings(const QString& iniPath) {
  const kalvora::IniFile ini(iniPath);
  Settings s;
  const Settings d;
  s.smallPicX = readNumber(ini, "SmallPicX", d.smallPicX, 1, kMaxPicX);
  s.largePicX = readNumber(ini, "LargePicX", d.largePicX, 1, kMaxPicX);
  s.compression = readNumber(ini, "Compression", d.compression, INT32_MIN, INT32_MAX);
  s.picProRow = readNumber(ini, "PicProRow", d.picProRow, 1, kMaxPicProRow);
  s.bkgColor = uint32_t(readNumber(ini, "BKGColor", int(d.bkgColor), 0, 0xFFFFFF));
  s.textColor = uint32_t(readNumber(ini, "TextColor", int(d.textColor), 0, 0xFFFFFF));
  // Saved by an earlier gallery run as it was installed, not chosen: #040000 on black.
  if (s.bkgColor == 0 && s.textColor == kEarlierTextColor) s.textColor = d.textColor;
  s.textVisible = readFlag(ini, "TextVisible", "");
  s.filenameVisible = readFlag(ini, "FilenameVisible", "");
  s.shapeVisible = readFlag(ini, "ShapeVisible", "TRUE");
  return s;
}

// The file is marked private before any write, and all values are written inside one Batch scope;
// only writes still pending after that scope report a failure.
kalvora::WriteFailure SaveSettings(const QString& iniPath, const Settings& s) {
  kalvora::IniFile ini(iniPath);
  ini.setPrivate(true);
  {
    kalvora::IniFile::Batch batch(ini);
    ini.writeString(kSection, "SmallPicX", QString::number(s.smallPicX));
    ini.writeString(kSection, "LargePicX", QString::number(s.largePicX));
    ini.writeString(kSection, "Compression", QString::number(s.compression));
    ini.writeString(kSection, "PicProRow", QString::number(s.picProRow));
    ini.writeString(kSection, "BKGColor", QString::number(s.bkgColor));
    ini.writeString(kSection, "TextColor", QString::number(s.textColor));
    ini.writeBool(kSection, "TextVisible", s.textVisible);
    ini.writeBool(kSection, "FilenameVisible", s.filenameVisible);
    ini.writeBool(kSection, "ShapeVisible", s.shapeVisible);
  }
  return ini.pending() ? ini.lastFailure() : kalvora::WriteFailure::None;
}

// Only the ModeNotKept failure has an explanation; any other value gives an empty string.
QString NotSavedReason(kalvora::WriteFailure why) {
  if (why != kalvora::WriteFailure::ModeNotKept) return QString();
  return InLanguage("Auf diesem Datenträger kann die Datei nicht nur für Sie lesbar gespeichert werden.",
                        "On this disk the file cannot be kept readable for you alone.");
}

// The colour keeps red in its low byte, so 0x336699 becomes "#996633".
QString ColorToHtml(uint32_t color) {
  return QStringLiteral("#%1%2%3")
      .arg(color & 0xFF, 2, 16, QLatin1Char('0'))
      .arg((color >> 8) & 0xFF, 2, 16, QLatin1Char('0'))
      .arg((color >> 16) & 0xFF, 2, 16, QLatin1Char('0'))
      .toUpper();
}

// Escapes the four HTML special characters, and writes every code point outside printable ASCII as
// a decimal entity: "é" becomes "&#233;", and a character outside the BMP becomes one entity.
// Single quotes stay as they are; the generated attributes use double quotes.
QString HtmlText(const QString& text) {
  QString out;
  out.reserve(text.size());
  for (const char32_t c : text.toUcs4()) {
    switch (c) {
      case '&': out += QLatin1String("&amp;"); break;
      case '<': out += QLatin1String("&lt;"); break;
      case '>': out += QLatin1String("&gt;"); break;
      case '"': out += QLatin1String("&quot;"); break;
      default:
        if (c < 0x20 || c >= 0x7F)
          out += QLatin1String("&#") + QString::number(uint(c)) + QLatin1Char(';');
        else
          out += QChar(char16_t(c));
    }
  }
  return out;
}

// Keeps only the unreserved URL characters and percent-encodes every other UTF-8 byte: a space
// becomes "%20" and "ä" becomes "%C3%A4".
QString UrlPart(const QString& name) {
  static const char* hex = "0123456789ABCDEF";
  QString out;
  for (const char b : name.toUtf8()) {
    const auto u = uchar(b);
    if ((u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '.' || u == '_' ||
        u == '~' || u == '-') {
      out += QChar(u);
    } else {
      out += QLatin1Char('%');
      out += QLatin1Char(hex[u >> 4]);
      out += QLatin1Char(hex[u & 15]);
    }
  }
  return out;
}

// Opens the overview document through the start of its table; GalleryFooter closes both.
QStringList GalleryHeader(const QString& language, const Identity& id, const QString& title) {
  const QString a = HtmlText(id.author), d = HtmlText(id.description);
  QStringList l{titleLine(id)};
  if (isGerman(language)) {
    l << meta("author", a + " Kalvora") << meta("description", "Seite erstellt mit " + a + " Kalvora " + d)
      << meta("keywords", "Kalvora, diashow java, java script diashow, java diashow, bild diashow java script");
  } else {
    l << meta("author", a + " Slidora") << meta("description", "Created with " + a + " Slidora " + d)
      << meta("keywords", "Slidora, slidshow java, java script slideshow, java slideshow");
  }
  l << "<LINK href=\"layout.css\" rel=\"stylesheet\" type=\"text/css\">" << "</HEAD>" << "<BODY>";
  l << "<CENTER><font face=\"Verdana,Arial\" size=\"3\"><b>" + HtmlText(title) + "</b></font><br><br>";
  if (isGerman(language))
    l << QString(kFont1) +
             "Klicken Sie auf die Bilder, um diese in Originalgr&ouml;&szlig;e zu sehen.</font></CENTER><BR>";
  else
    l << QString(kFont1) + "Click the pictures to enlarge.</font></CENTER><BR>";
  l << "<table width=\"100%\" border=\"0\" cellspacing=\"15\" cellpadding=\"0\">";
  return l;
}

QStringList GalleryFooter() { return QStringList{"</table>"} + PageFooter(); }

QStringList PageHeader(const QString& language, const Identity& id) {
  const QString a = HtmlText(id.author), d = HtmlText(id.description);
  QStringList l{titleLine(id)};
  if (isGerman(language)) {
    l << meta("author", a + " Kalvora") << meta("description", "Seite erstellt mit " + a + " Kalvora " + d)
      << meta("keywords", "Kalvora, diashow java, java script diashow, java diashow, bild diashow java script");
  } else {
    // The product word depends on the language only here: SWEDISH gets a different one from the
    // other non-German languages.
    const QString product = isSwedish(language) ? QStringLiteral("Slidora") : QStringLiteral("Kalvora");
    l << meta("author", a + " " + product) << meta("description", "Page created with " + a + " " + product + " " + d)
      << meta("keywords", product + ", slidshow java, java script slideshow, java slideshow");
  }
  l << "<LINK href=\"layout.css\" rel=\"stylesheet\" type=\"text/css\">" << "</HEAD>" << "<BODY>";
  return l;
}

QStringList PageFooter() {
  return {"<HR>", "<FONT FACE=Verdana,Arial Size=1>", " <CENTER>", " </CENTER>", "</FONT>", "</BODY>", "</HTML>"};
}

QStringList CssLines(uint32_t textColor, uint32_t bkgColor) {
  const QString t = ColorToHtml(textColor), b = ColorToHtml(bkgColor);
  // The empty first line makes the stylesheet start with a line break; the text colour is used for
  // body text, links and the content class.
  QStringList l{"",
                "BODY {",
                "\tFONT-FAMILY: Verdana, Helvetica;",
                "\tFONT-SIZE: 10px;",
                "\tFONT-WEIGHT: normal;",
                "\tmargin-top:20px;",
                "\tmargin-left:0px;",
                "\tcolor:" + t + ";",
                "\tbackground-color :" + b + ";",
                "}"};
  for (const char* sel : {"a:link {", "a:visited {", "a:active {", "a:hover {"}) l << sel << "\tcolor:" + t + ";" << "}";
  l << ".content {" << "\tFONT-FAMILY: verdana, arial, helvetica;" << "\tFONT-SIZE: 8pt;" << "\tmargin-top:0px;"
    << "\tmargin-left:0px;" << "\tcolor:" + t + ";" << "}";
  return l;
}

// Every line, the last included, ends in CRLF.
QByteArray JoinLines(const QStringList& lines) {
  QByteArray out;
  for (const QString& l : lines) {
    out += l.toUtf8();
    out += "\r\n";
  }
  return out;
}

// Replaces or spells out characters that do not suit file names or URLs, then lower-cases only
// ASCII letters: "Müller's Foto" becomes "mueller_s_foto". Other upper-case letters, such as É,
// stay as they are.
QString WebBaseName(const QString& textBeforeDot) {
  QString out;
  for (const char32_t c : textBeforeDot.toUcs4()) {
    switch (c) {
      case ' ': case '\'': case '.': case '-': case '!': case '$': case '%': case '=': case '"': case '?':
      case ',': case '`': case 0xA7: case 0xB4: case 0x20AC: case 0xE9: case 0xE1: case 0xFA: case 0xF3:
      case 0xEA: case 0xE2: case 0xFB: case 0xF4:
        out += QLatin1Char('_');
        break;
      case '&': out += QLatin1Char('a'); break;
      case '*': case ':': case '(': case ')': case '\\': case '/': case '>': case '<':
        out += QLatin1Char('x');
        break;
      case 0xE4: out += QLatin1String("ae"); break;
      case 0xC4: out += QLatin1String("Ae"); break;
      case 0xF6: out += QLatin1String("oe"); break;
      case 0xD6: out += QLatin1String("Oe"); break;
      case 0xFC: out += QLatin1String("ue"); break;
      case 0xDC: out += QLatin1String("Ue"); break;
      case 0xDF: out += QLatin1String("ss"); break;
      default:
        // Control characters would end up in FTP commands and page lines.
        if (c < 0x20 || c == 0x7F) out += QLatin1Char('_');
        else out += QString::fromUcs4(&c, 1);
    }
  }
  for (QChar& ch : out)
    if (ch >= QLatin1Char('A') && ch <= QLatin1Char('Z')) ch = QChar(ch.unicode() + 32);
  return out;
}

// Names compare in lower case, and the overview's own files are reserved from the start, so a
// picture called "gallery" becomes "gallery_2". "Foto.jpg" followed by "foto.png" gives "foto" and
// "foto_2".
QStringList WebNames(const QStringList& fileNames) {
  QSet<QString> taken{QStringLiteral("gallery.html"), QStringLiteral("layout.css")};
  auto files = [](const QString& b) {
    return QStringList{b + "_thumb.jpg", b + ".jpg", b + ".html"};
  };
  auto isFree = [&](const QString& b) {
    for (const QString& f : files(b))
      if (taken.contains(f.toLower())) return false;
    return true;
  };
  QStringList out;
  for (int i = 0; i < fileNames.size(); ++i) {
    const QString& name = fileNames[i];
    const qsizetype dot = name.indexOf('.');
    // The base is the text before the first dot, so "a.b.jpg" gives "a".
    QString base = shorten(WebBaseName(dot < 0 ? name : name.left(dot)));
    // A name that leaves nothing gets its 1-based position in the list, which the suffix loop
    // below still checks against names already taken.
    if (base.isEmpty()) base = "bild" + QString::number(i + 1);
    QString candidate = base;
    for (int k = 2; !isFree(candidate); ++k) candidate = base + "_" + QString::number(k);
    for (const QString& f : files(candidate)) taken.insert(f.toLower());
    out << candidate;
  }
  return out;
}

// The settings give the length of the shorter side. For a landscape or square picture, the width
// is scaled so the height comes out at that length: 1600x1200 with 150 gives 200. Non-positive
// sizes give a value-initialized PictureWidths.
PictureWidths MeasureWidths(int w, int h, const Settings& s) {
  if (w <= 0 || h <= 0) return {};
  if (h <= w)
    return {kalvora::RoundHalfEven(double(w) / h * s.smallPicX), kalvora::RoundHalfEven(double(w) / h * s.largePicX)};
  return {s.smallPicX, s.largePicX};
}

// The product is taken in 64 bits so large sizes cannot overflow int; 200 at 1600x1200 gives 150.
int ScaledHeight(int targetWidth, int w, int h) {
  if (w <= 0) return 0;
  return kalvora::RoundHalfEven(double(int64_t(targetWidth) * h) / w);
}

// Rows are ceil(n / perRow), then the columns are evened out over those rows: 7 pictures at 5 per
// row give 2 rows of 4 columns at 25% each, rather than 5 and 2.
Grid GridFor(int n, int perRow) {
  if (n < 1 || perRow < 1) return {};
  const int last = n - 1;
  Grid g;
  g.rows = last / perRow + 1;
  g.columns = last / g.rows + 1;
  g.width = 100 / g.columns;
  return g;
}

QStringList OverviewBody(const std::vector<PageEntry>& entries, const Settings& s) {
  QStringList l;
  const int n = int(entries.size());
  const Grid g = GridFor(n, s.picProRow);
  for (int r = 1; r <= g.rows; ++r) {
    l << "<tr>";
    // Cells are filled row by row; cells past the last entry are padding with no width set.
    for (int i = (r - 1) * g.columns; i <= r * g.columns - 1; ++i) {
      if (i > n - 1) {
        l << "<td align=\"center\">&nbsp;</td>";
        continue;
      }
      const PageEntry& e = entries[size_t(i)];
      l << "<td align=\"center\" width=\"" + QString::number(g.width) + "%\">";
      const QString page = e.base + ".html";
      const QString caption = s.textVisible ? HtmlText(e.caption) : QString();
      const QString img = "<a href=\"" + UrlPart(page) + "\"><img src=\"" + UrlPart(e.base + "_thumb.jpg") +
                          "\" width=\"" + QString::number(e.thumbWidth) + "\" height=\"" +
                          QString::number(e.thumbHeight) + "\" border=\"0\" alt=\"" + kAltText + "\">";
      // With file names shown, the name is part of the link; otherwise the link closes right after
      // the image and only the caption follows.
      if (s.filenameVisible)
        l << img + "<br>" + kFont1 + shownName(page) + "<br></a>" + caption + "</font>";
      else
        l << img + kFont1 + "</a><br>" + caption + "</font>";
      l << "</td>";
    }
    l << "</tr>";
  }
  return l;
}

QStringList PictureBody(const std::vector<PageEntry>& entries, int i, const Settings& s, const QString& language,
                        const QString& title) {
  // Previous and next wrap around the list, so with a single entry both links point at its own
  // page; i has to be a valid index.
  const int last = int(entries.size()) - 1;
  const PageEntry& e = entries[size_t(i)];
  const QString prev = UrlPart(entries[size_t(i == 0 ? last : i - 1)].base + ".html");
  const QString next = UrlPart(entries[size_t(i == last ? 0 : i + 1)].base + ".html");
  const QString large = e.base + ".jpg";
  const QString caption = s.textVisible ? HtmlText(e.caption) : QString();
  QStringList l{"<CENTER><font face=\"Verdana,Arial\" size=\"3\"><b>", HtmlText(title), "</b></font><br>",
                "<font face=\"Verdana,Arial\" size=\"2\">"};
  if (isGerman(language))
    l << "[<A HREF=\"" + prev + "\">Voriges Bild</A>] " << "[<A HREF=\"" + next + "\">N&auml;chstes Bild</A>] "
      << "[<A HREF=\"gallery.html\">&Uuml;bersicht</A>]";
  else
    l << "[<A HREF=\"" + prev + "\">Backward</A>] " << "[<A HREF=\"" + next + "\">Forward</A>] "
      << "[<A HREF=\"gallery.html\">Overview</A>]";
  // The large picture links back to the overview.
  l << "</font></CENTER>" << "<table height=\"75%\" width=\"100%\"><tr><td valign=\"center\">"
    << "<div align=\"center\"><a href=\"gallery.html\"><img src=\"" + UrlPart(large) + "\" border=\"0\"></a>";
  if (s.filenameVisible)
    l << QString(kFont1) + "<br>" + shownName(large) + "<br>" + caption + "<br></font>";
  else
    l << QString(kFont1) + "<br>" + caption + "<br></font>";
  l << "</div>" << "<tr><td></table>";
  return l;
}

}  // namespace gallery
