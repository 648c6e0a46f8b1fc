#include "NameLines.h"

#include "Language.h"

#include <MessageNames.h>

namespace shellwin {

// The player shows names by the same rules: the rules live in platform/MessageNames.
QString ShownName(const QString& name) { return kalvora::ShownName(name); }
QString ShownName(const QString& name, int longest) { return kalvora::ShownName(name, longest); }

QString NameLines(const QStringList& names, int max) {
  return kalvora::NameLines(names, max, LanguageText(10461, "und %1 weitere", "and %1 more"));
}

}  // namespace shellwin
