/*
 * Builds the user's message for a file the run could not write: a heading, the file in the
 * system's separators, and a localized reason taken from a write failure or from errno.
 */
#include "FileProblem.h"

#include <QDir>
#include <cerrno>

#include "Language.h"
#include "SaveFailure.h"

QString FileProblemText(const QString& heading, const QString& file, const QString& reason) {
  return heading + "\n" + QDir::toNativeSeparators(file) + "\n" + LanguageText(10205, "Grund:", "Reason:") + " " + reason;
}

QString UnwrittenFileText(const QString& file, kalvora::WriteFailure why) {
  return FileProblemText(
      LanguageText(12048, "Die Datei konnte nicht geschrieben werden:", "The file could not be written:"), file,
      shellwin::WriteFailureReason(why == kalvora::WriteFailure::None ? kalvora::WriteFailure::WriteError : why));
}

// errno is read while the argument is evaluated, before any call inside the message building can
// change it.
QString UnwrittenFileText(const QString& file) { return UnwrittenFileText(file, atomicfile::FailureOfErrno(errno)); }
