#pragma once
// Messages about files that could not be written: the reason in the user's language, told by
// what the write itself reported (a full disk, a read-only file, ...), never the system's own text.
#include <QString>
#include <QStringList>

#include "FileOps.h"

namespace shellwin {

// "kein Platz mehr auf dem Datenträger" and the like; empty for WriteFailure::None.
QString WriteFailureReason(kalvora::WriteFailure why);

// Why a folder could not be made: a file in its way, else as WriteFailureReason (a read-only disk
// among them).
QString FolderFailureReason(kalvora::WriteFailure why);

// The text, then on its own line "Grund:" and the reason; the text alone when the reason is empty.
QString WithReason(const QString& text, const QString& reason);

// "Ordner konnte nicht angelegt werden:", the folder, and on its own line the reason.
QString FolderNotMadeText(const QString& folder, kalvora::WriteFailure why);

// A settings file that could not be saved: the message, the file on its own line, and the reason.
QString SettingsNotSavedText(const QString& file, kalvora::WriteFailure why);

// Shows SettingsNotSavedText.
void ReportSettingsNotSaved(const QString& file, kalvora::WriteFailure why);

// Files that could not be copied: "Folgende Dateien konnten nicht kopiert werden:" and the
// first 20 of them, then, when given, the folder where all the others are; nothing when the
// list is empty.
void ReportCopyFailures(const QStringList& failed, const QString& restIn = QString());

// Why a copy failed: what its source was refused for ("keine gewöhnliche Datei", ...), else
// what the write reported.
QString CopyFailureReason(kalvora::ReadFailure refused, kalvora::WriteFailure why);

// Pictures that could not be copied into the slideshow, one "name (reason)" line each: one
// message, the first lines only, then how many more; nothing when the list is empty.
void ReportPicturesNotCopied(const QStringList& lines);

}  // namespace shellwin
