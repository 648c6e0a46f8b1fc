/*
 * Keeps a list file's lines in memory. Loading splits the decoded text with SplitLines; saving
 * joins the lines through text() and writes them atomically as UTF-8.
 */
#include "StringList.h"

#include "BoundedRead.h"
#include "FileOps.h"
#include "TextCodec.h"

namespace kalvora {

QStringList SplitLines(const QString& text) {
  QStringList out;
  qsizetype start = 0;
  const qsizetype n = text.size();
  for (qsizetype i = 0; i < n; ++i) {
    const QChar c = text[i];
    if (c == '\r' || c == '\n') {
      out << text.mid(start, i - start);
      // CRLF counts as one break, so "a\r\nb" gives two lines, not an empty one between them.
      if (c == '\r' && i + 1 < n && text[i + 1] == '\n') ++i;
      start = i + 1;
    }
  }
  // Text after the last break is kept, while a final break leaves start at n, so "a\n" gives only
  // "a".
  if (start < n) out << text.mid(start);
  return out;
}

bool StringList::loadFromFile(const QString& fileName, ReadFailure* why) {
  // Cleared first so that a failed load leaves the list empty.
  lines_.clear();
  QByteArray bytes;
  const ReadFailure failure = ReadRegularFile(fileName, bytes);
  if (why) *why = failure;
  if (failure != ReadFailure::None) return false;
  lines_ = SplitLines(DecodeText(bytes));
  return true;
}

bool StringList::saveToFile(const QString& fileName) const {
  return WriteFileAtomic(fileName, text().toUtf8());
}

QString StringList::text() const {
  QString out;
  for (const QString& l : lines_) {
    out += l;
    out += "\r\n";
  }
  return out;
}

int StringList::indexOf(const QString& s) const {
  for (int i = 0; i < lines_.size(); ++i)
    if (lines_[i].compare(s, Qt::CaseInsensitive) == 0) return i;
  return -1;
}

}  // namespace kalvora
