#include "NameLines.h"

#include "Language.h"

namespace shellwin {

QString NameLines(const QStringList& names, int max) {
  QStringList shown = names.mid(0, max);
  if (names.size() > max) {
    QString more = GetLanguageText(10461);
    if (more.isEmpty()) more = QString::fromUtf8("und %1 weitere");
    shown << more.arg(names.size() - max);
  }
  return shown.join('\n');
}

}  // namespace shellwin
