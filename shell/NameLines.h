#pragma once
// A list of names in a message: one a line, the first ones only, and how many more there are.
#include <QString>
#include <QStringList>

namespace shellwin {

// The first `max` names one a line; past them a line "und N weitere" ("and N more") says how
// many are not shown.
QString NameLines(const QStringList& names, int max = 20);

}  // namespace shellwin
