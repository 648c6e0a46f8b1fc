#pragma once
// The run's messages about a file it could not write or make, in the user's language: what
// happened, the file on a line of its own, and the reason.
#include <QString>

#include "FileOps.h"

// heading, the file (in the system's notation) and "Grund: " reason.
QString FileProblemText(const QString& heading, const QString& file, const QString& reason);
// "Die Datei konnte nicht geschrieben werden:" with the reason the write reported.
QString UnwrittenFileText(const QString& file, kalvora::WriteFailure why);
// The same with the reason errno holds, read before anything else can change it.
QString UnwrittenFileText(const QString& file);
