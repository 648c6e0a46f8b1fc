#include "MessageNames.h"

#include <algorithm>

namespace kalvora {

namespace {
// A line of a message box holds about this many characters at the program's window sizes.
constexpr int kLongestName = 120;
// Marks a letter keeps as they are: enough for any script's accents; more stack over the lines
// above and below.
constexpr int kMostMarks = 3;

bool isMark(char32_t c) {
  const QChar::Category k = QChar::category(c);
  return k == QChar::Mark_NonSpacing || k == QChar::Mark_SpacingCombining || k == QChar::Mark_Enclosing;
}

bool mustEscape(QChar c) {
  const QChar::Category k = c.category();
  return k == QChar::Other_Control || k == QChar::Other_Format || k == QChar::Separator_Line ||
         k == QChar::Separator_Paragraph;
}

QString escaped(QChar c) {
  switch (c.unicode()) {
    case '\n': return QStringLiteral("\\n");
    case '\r': return QStringLiteral("\\r");
    case '\t': return QStringLiteral("\\t");
    default: break;
  }
  if (c.unicode() < 0x100) return QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QChar('0'));
  return QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QChar('0'));
}

QString escapedMark(char32_t c) {
  if (c <= 0xFFFF) return escaped(QChar(char16_t(c)));
  return QStringLiteral("\\U%1").arg(uint(c), 8, 16, QChar('0'));
}
}  // namespace

QString ShownName(const QString& name) { return ShownName(name, kLongestName); }

QString ShownName(const QString& name, int longest) {
  longest = std::max(longest, 3);
  QString out;
  out.reserve(name.size());
  int marks = 0;  // on the letter before
  for (qsizetype i = 0; i < name.size(); ++i) {
    const QChar c = name[i];
    char32_t code = c.unicode();
    const bool pair = c.isHighSurrogate() && i + 1 < name.size() && name[i + 1].isLowSurrogate();
    if (pair) code = QChar::surrogateToUcs4(c, name[i + 1]);
    if (!isMark(code)) {
      marks = 0;
    } else if (++marks > kMostMarks) {
      out += escapedMark(code);
      i += pair ? 1 : 0;
      continue;
    }
    if (pair) {
      out += c;
      out += name[++i];
    } else if (mustEscape(c)) {
      out += escaped(c);
    } else {
      out += c;
    }
  }
  if (out.size() <= longest) return out;
  // Both ends stay: the start tells the name, the end its type or the reason after it.
  const int keep = (longest - 1) / 2;
  const int head = out[keep - 1].isHighSurrogate() ? keep - 1 : keep;  // never half a character
  const int tail = out[out.size() - keep].isLowSurrogate() ? keep - 1 : keep;
  return out.left(head) + QChar(0x2026) + out.right(tail);
}

namespace {
// A line "name (reason)" shortens its name only: the reason stays whole.
QString shownLine(const QString& line) {
  const qsizetype open = line.lastIndexOf(QStringLiteral(" ("));
  if (open <= 0 || !line.endsWith(')') || line.indexOf('(', open + 2) >= 0) return ShownName(line);
  return ShownName(line.left(open)) + ShownName(line.mid(open));
}
}  // namespace

QString NameLines(const QStringList& names, int max, const QString& moreText) {
  QStringList shown;
  for (const QString& name : names.mid(0, max)) shown << shownLine(name);
  return LinesAndMore(shown, names.size() - shown.size(), moreText);
}

QString LinesAndMore(const QStringList& lines, qsizetype leftOut, const QString& moreText) {
  if (leftOut <= 0) return lines.join('\n');
  return (lines + QStringList{QString(moreText).arg(leftOut)}).join('\n');
}

}  // namespace kalvora
