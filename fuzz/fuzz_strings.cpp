// String and path helpers on arbitrary text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include <QStringList>

#include "fuzz_reach.h"
#include "StringHelpers.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const QString delims = QString::fromUtf8(reinterpret_cast<const char*>(data), 1);
  const QString s = QString::fromUtf8(reinterpret_cast<const char*>(data) + 1, qsizetype(size - 1));
  const int words = CountWords(s, delims);
  // The words are the runs between delimiters, as Qt splits them.
  const QStringList parts = s.split(delims[0], Qt::SkipEmptyParts);
  if (words != parts.size()) std::abort();
  for (int n = 0; n <= words + 1; ++n)
    if (ExtractWordN(unsigned(n), s, delims) != (n >= 1 && n <= words ? parts[n - 1] : QString())) std::abort();
  // Two or more delimiters in a row between two words.
  const QChar d = delims[0];
  for (qsizetype i = 1; i + 2 < s.size(); ++i) {
    if (s[i - 1] == d || s[i] != d || s[i + 1] != d) continue;
    qsizetype j = i + 2;
    while (j < s.size() && s[j] == d) ++j;
    if (j < s.size()) FuzzReached("word-after-a-run-of-delimiters");
  }
  double r = 0;
  if (TextToFloat(s, r)) FuzzReached("number-read");
  int p = 0;
  HasFileExtension(s, p);
  FileBaseName(s);
  DirectoryPart(s);
  AddTrailingBackslash(s);
  TrimBlanks(s);
  TrimTrailingBlanks(s);
  PadLeftWithChar(s, '0', int(size % 300));
  return 0;
}
