#include "ShellConstants.h"

#include "ProgramWindows.h"
#include "StringHelpers.h"

QString ProductName(const QString& language) {
  return language.compare("ENGLISH", Qt::CaseInsensitive) == 0 ? QStringLiteral("Slidora")
                                                                : QStringLiteral("Kalvora Plus");
}

QString ArchiveWindowTitle(const QString& title) {
  // The window system adds the program's name (the application's display name) behind it.
  return shellwin::Text(14206, "Archiv:") + " " + title;
}

QString ArchiveFolderName(int n) { return "Archive_" + PadLeftWithChar(QString::number(n), '0', 4); }
