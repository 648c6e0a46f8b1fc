/*
 * Maps kalvora::WriteFailure and ReadFailure values to reasons in the user's language, and
 * composes the messages about settings not saved, folders not made and files not copied, shown
 * through Inform. Each reason goes through WithReason, which adds a "Grund:" line only when there
 * is a reason.
 */
#include "SaveFailure.h"

#include "NameLines.h"
#include "PictureRefusal.h"

#include "ProgramWindows.h"

namespace shellwin {

QString WriteFailureReason(kalvora::WriteFailure why) {
  using F = kalvora::WriteFailure;
  switch (why) {
    case F::None: return QString();
    case F::NoSpace: return Text(10231, "kein Platz mehr auf dem Datenträger");
    case F::ReadOnly: return Text(10232, "die Datei ist schreibgeschützt");
    case F::ReadOnlyDisk: return Text(14203, "der Datenträger ist schreibgeschützt");
    case F::Denied: return Text(10233, "keine Berechtigung zum Schreiben");
    case F::NoFolder: return Text(10234, "der Ordner fehlt");
    case F::NotAFile: return Text(10235, "an ihrer Stelle steht ein Ordner oder eine besondere Datei");
    case F::ModeNotKept: return Text(10237, "der Datenträger lässt die Zugriffsrechte der Datei nicht setzen");
    case F::WriteError: break;
  }
  // WriteError, and any value not listed above, reads as "Schreibfehler".
  return Text(10236, "Schreibfehler");
}

QString FolderFailureReason(kalvora::WriteFailure why) {
  // For a folder, NoFolder means a file stands where the folder or one of its parents should be.
  if (why == kalvora::WriteFailure::NoFolder)
    return Text(10238, "an seiner Stelle oder der eines übergeordneten Ordners steht eine Datei");
  return WriteFailureReason(why);
}

QString WithReason(const QString& text, const QString& reason) {
  // With the text "X" and the reason "Y", the result is "X", a line break, then "Grund: Y".
  return reason.isEmpty() ? text : text + "\n" + Text(10205, "Grund:") + " " + reason;
}

QString FolderNotMadeText(const QString& folder, kalvora::WriteFailure why) {
  return WithReason(Text(10100, "Ordner konnte nicht angelegt werden:") + " " + folder, FolderFailureReason(why));
}

QString SettingsNotSavedText(const QString& file, kalvora::WriteFailure why) {
  return WithReason(
      Text(10230, "Die Einstellungen konnten nicht gespeichert werden, die bisherige Datei bleibt unverändert:") + "\n" +
          file,
      WriteFailureReason(why));
}

void ReportSettingsNotSaved(const QString& file, kalvora::WriteFailure why) {
  Inform(SettingsNotSavedText(file, why));
}

void ReportCopyFailures(const QStringList& failed, const QString& restIn) {
  // An empty list shows no message.
  if (failed.isEmpty()) return;
  QString text = Text(10201, "Folgende Dateien konnten nicht kopiert werden:") + "\n" + NameLines(failed);
  // A blank line separates the list from the folder that holds the remaining files.
  if (!restIn.isEmpty()) text += "\n\n" + Text(14201, "Alle anderen Dateien stehen im Ordner:") + "\n" + restIn;
  Inform(text);
}

QString CopyFailureReason(kalvora::ReadFailure refused, kalvora::WriteFailure why) {
  // A refused source wins over the write result; its reason uses the default picture limit, so
  // "too large" is told in the picture cap's MB.
  if (refused != kalvora::ReadFailure::None) return ReadFailureReason(refused);
  // A write that reported None still failed here, so it is told as WriteError, "Schreibfehler",
  // and never gives an empty reason.
  return WriteFailureReason(why == kalvora::WriteFailure::None ? kalvora::WriteFailure::WriteError : why);
}

void ReportPicturesNotCopied(const QStringList& lines) {
  if (lines.isEmpty()) return;
  // The lines are shown as given, through NameLines' default of 20, so each line should already
  // hold its "name (reason)".
  Inform(Text(14100, "Folgende Bilder konnten nicht in die Diashow kopiert werden:") + "\n" + NameLines(lines));
}

}  // namespace shellwin
