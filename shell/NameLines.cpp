#include "NameLines.h"

#include "Language.h"

#include <MessageNames.h>

namespace shellwin {

// The player shows names by the same rules: the rules live in platform/MessageNames.
QString ShownName(const QString& name) { return kalvora::ShownName(name); }
QString ShownName(const QString& name, int longest) { return kalvora::ShownName(name, longest); }

QString NameLines(const QStringList& names, int max) {
  QString more = GetLanguageText(10461);
  if (more.isEmpty()) more = QString::fromUtf8("und %1 weitere");
  return kalvora::NameLines(names, max, more);
}

}  // namespace shellwin
