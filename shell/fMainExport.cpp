// The productions the main window carries out itself: copying slideshows into the CD export
// folder and filling the screensaver folder.
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <limits>

#include "BusyCursor.h"
#include "FileOps.h"
#include "IniFile.h"
#include "ListItems.h"
#include "ProgramWindows.h"
#include "SaveFailure.h"
#include "ShellFileOps.h"
#include "SlideshowEntries.h"
#include "StringHelpers.h"
#include "Thumbnails.h"
#include "fAnweisung.h"
#include "fMain.h"

using namespace shellwin;

namespace {
// Folder names of the ticked lines of the export window's list, in list order; a name that is
// no plain folder name is never copied.
QStringList tickedFolders() {
  QStringList out;
  for (const QString& folder : MainForm->Links.exportChoice->TickedFolders())
    if (IsPlainFileName(folder)) out << folder;
  return out;
}

// Copies the files of from matching mask (and keep) into to, replacing; failures are listed
// with their reasons. A picture is copied only as the picture reader would read it: a file past
// the picture cap is refused by the copy itself, before a byte is written, with the reason every
// other road gives.
template <typename Keep, typename Picture>
void copyFiles(const QString& from, const QString& to, const QString& mask, Keep keep, Picture isPicture,
               QStringList& failed) {
  for (const QString& name : kalvora::FindFiles(from, mask)) {
    if (!keep(name)) continue;
    kalvora::WriteFailure why = kalvora::WriteFailure::None;
    kalvora::ReadFailure refused = kalvora::ReadFailure::None;
    const qint64 limit = isPicture(name) ? kalvora::kPictureFileLimit : std::numeric_limits<qint64>::max();
    if (!kalvora::CopyFileReplace(from + name, to + name, &why, &refused, limit))
      failed << from + name + " (" + CopyFailureReason(refused, why) + ")";
  }
}

// Anything in the folder, hidden files too, is the user's and is moved away only when asked.
bool holdsAnything(const QString& folder) {
  return !QDir(folder).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

// Why a folder cannot be emptied, in the user's language; empty when it is not known.
QString trashRefusalReason(TrashRefusal why) {
  switch (why) {
    case TrashRefusal::MountPoint:
      return Text(14202, "der Ordner ist ein eigener Datenträger und kann nicht in den Papierkorb verschoben werden");
    case TrashRefusal::ReadOnlyDisk: return Text(14203, "der Datenträger ist schreibgeschützt");
    case TrashRefusal::Denied: return WriteFailureReason(kalvora::WriteFailure::Denied);
    case TrashRefusal::None: break;
  }
  return QString();
}

bool all(const QString&) { return true; }
bool none(const QString&) { return false; }

bool makeFolder(const QString& folder) {
  kalvora::WriteFailure why = kalvora::WriteFailure::None;
  if (kalvora::ForceDirectories(folder, &why)) return true;
  Inform(FolderNotMadeText(folder, why));
  return false;
}

// Copies the ticked slideshows from the archive root into folders of the same names under to,
// listing in copied those whose folder holds anything afterwards (a folder nothing could be
// copied into goes again: the export shows only what is there); false when one could not be
// made (the copying stops there).
bool copyTickedShows(const QString& root, const QString& to, bool picturesOnly, QStringList& copied,
                     QStringList& failed) {
  for (const QString& folder : tickedFolders()) {
    const QString target = to + folder + "/";
    if (!makeFolder(target)) return false;
    const QString source = root + folder + "/";
    QSet<QString> listed;
    ListedPictureFiles(source, listed);
    // The slideshow's pictures: what its list names, and its JPEG files.
    const auto picture = [&listed](const QString& n) {
      return listed.contains(n) || kalvora::MatchesMask(n, "*.jpg");
    };
    if (picturesOnly)
      copyFiles(source, target, "*.jpg", [&listed](const QString& n) { return IsSlideshowPicture(n, listed); },
                picture, failed);
    else
      copyFiles(source, target, "*.*", all, picture, failed);
    if (holdsAnything(target)) copied << folder;
    else QDir().rmdir(target);
  }
  return true;
}

// The copied player's Settings.ini names just the slideshows copied beside it, to be played in
// list order ([DIASHOWS], its first entry also as Diashow for a player that reads one name);
// as a screensaver it plays full screen (the player reads Fullscreen the other way round, see
// WritePlayerSettings), with random transitions, until the user comes back.
bool writeCopiedSettings(const QString& folder, const QStringList& shows, bool screensaver) {
  kalvora::IniFile settings(folder + "Settings.ini");
  kalvora::IniFile::Batch batch(settings);
  settings.writeString("SETTINGS", "Diashow", shows.value(0));
  settings.eraseSection("DIASHOWS");
  settings.writeInteger("DIASHOWS", "Count", int(shows.size()));
  for (int i = 0; i < shows.size(); ++i) settings.writeString("DIASHOWS", QString::number(i + 1), shows[i]);
  if (screensaver) {
    settings.writeString("SETTINGS", "Fullscreen", "FALSE");
    settings.writeString("SETTINGS", "EffectMode", "RANDOM");
    settings.writeString("SETTINGS", "Screensaver", "TRUE");
  }
  if (batch.commit()) return true;
  ReportSettingsNotSaved(settings.fileName(), settings.lastFailure());
  return false;
}

}  // namespace

bool TMainForm::RecreateExportFolder(const QString& folder) {
  QString clean = folder;
  while (clean.size() > 1 && clean.endsWith('/')) clean.chop(1);
  const QFileInfo fi(clean);
  // What cannot be moved to the trash stays where it is, and nothing is copied over it.
  TrashRefusal why = TrashRefusal::None;
  if ((fi.exists() || fi.isSymLink()) && (!fi.isDir() || !DeletePath(clean, &why))) {
    QString text = Text(10202, "Der Ordner konnte nicht geleert werden, es wurde nichts kopiert:") + " " + folder;
    if (const QString reason = trashRefusalReason(why); !reason.isEmpty())
      text += "\n" + Text(10205, "Grund:") + " " + reason;
    Inform(text);
    return false;
  }
  return makeFolder(AddTrailingBackslash(clean));
}

bool TMainForm::RecreateExportFolderAsked(const QString& folder, bool picturesOnly) {
  // Anything else in the folder's place is refused by RecreateExportFolder without deleting.
  if (QFileInfo(folder).isDir() && holdsAnything(folder)) {
    const QString question =
        picturesOnly ? Text(10422, "Der Ordner \"%1\" ist nicht leer. Sein Inhalt wird in den Papierkorb verschoben "
                                   "und durch die Bilder ersetzt. Möchten Sie fortfahren?")
                     : Text(14204, "Der Ordner \"%1\" ist nicht leer. Sein Inhalt wird in den Papierkorb verschoben "
                                   "und durch die Diashows ersetzt. Möchten Sie fortfahren?");
    if (!AskYes(question.arg(folder))) return false;
  }
  return RecreateExportFolder(folder);
}

bool TMainForm::ExportToCd(bool picturesOnly) {
  QStringList failed;
  QStringList copied;
  bool complete = true;
  {
    BusyCursor busy;
    if (!picturesOnly) copyFiles(FArchiveRoot, FExportFolder, "*.*", all, none, failed);
    complete = copyTickedShows(FArchiveRoot, FExportFolder, picturesOnly, copied, failed);
  }
  ReportCopyFailures(failed, FExportFolder);
  const bool settingsSaved = picturesOnly || writeCopiedSettings(FExportFolder, copied, false);
  return complete && failed.isEmpty() && settingsSaved;
}

bool TMainForm::InstallScreensaver() {
  Links.exportChoice->SetTask(GetLanguageText(2603));
  if (Links.exportChoice->ShowModal() != kalvora::mrOk) return false;
  if (!RecreateExportFolderAsked(FScreensaverFolder, false)) return false;
  QStringList failed;
  QStringList copied;
  bool complete = true;
  {
    BusyCursor busy;
    copyFiles(FArchiveRoot, FScreensaverFolder, "*.*", all, none, failed);
    // Copying the player into system folders as a screensaver program has no counterpart
    // here; the message below says so.
    complete = copyTickedShows(FArchiveRoot, FScreensaverFolder, false, copied, failed);
  }
  ReportCopyFailures(failed, FScreensaverFolder);
  const bool settingsSaved = writeCopiedSettings(FScreensaverFolder, copied, true);
  // Success is shown only when everything is in the folder.
  if (!complete || !failed.isEmpty() || !settingsSaved) return false;
  AnweisungForm->ShowDone(GetLanguageText(4601),
                          GetLanguageText(4610) + " " + FScreensaverFolder + "\n\n" + GetLanguageText(10203), false);
  return true;
}
