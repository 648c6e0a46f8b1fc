#include "NameLines.h"

#include "Language.h"

namespace shellwin {

namespace {
// A line of a message box holds about this many characters at the program's window sizes.
constexpr int kLongestName = 120;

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
}  // namespace

QString ShownName(const QString& name) {
  QString out;
  out.reserve(name.size());
  for (const QChar c : name) {
    if (mustEscape(c)) out += escaped(c);
    else out += c;
  }
  if (out.size() <= kLongestName) return out;
  // Both ends stay: the start tells the name, the end its type or the reason after it.
  const int keep = (kLongestName - 1) / 2;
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

QString NameLines(const QStringList& names, int max) {
  QStringList shown;
  for (const QString& name : names.mid(0, max)) shown << shownLine(name);
  if (names.size() > max) shown << LanguageText(10461, "und %1 weitere", "and %1 more").arg(names.size() - max);
  return shown.join('\n');
}

}  // namespace shellwin
