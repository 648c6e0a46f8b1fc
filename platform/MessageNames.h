#pragma once
// A list of names in a message: one a line, the first ones only, and how many more there are.
#include <QString>
#include <QStringList>

namespace kalvora {

// A name as a message shows it: line breaks and other control or format characters as
// escapes ("\n", "\x1b", "\u202e"), so a name never makes lines of its own nor turns the text
// around, and a very long name shortened in the middle, keeping its start and its end.
QString ShownName(const QString& name);
// The same shortened to at most longest characters (3 at the least), for a narrower place.
QString ShownName(const QString& name, int longest);

// The first `max` names one a line (each as ShownName shows it; of a line "name (reason)" the
// name alone is shortened); past them a line moreText ("und %1 weitere", "and %1 more") says
// how many are not shown.
QString NameLines(const QStringList& names, int max, const QString& moreText);

// How a list cut short ends: lines one a line and, when leftOut of it are not among them, the line
// moreText with that count. For lines that show their names already (the player's notices).
QString LinesAndMore(const QStringList& lines, qsizetype leftOut, const QString& moreText);

}  // namespace kalvora
