/*
 * Reads slideshow folders from disk. ReadShow and CheckShowFiles resolve Diashow.ini and
 * Pictures.ini through one listing of the folder and check each file's size with CheckRegularFile.
 * Unread records the first refused file in the Show. ReadShow then turns each list line into a
 * Slide or a numbered skipped note, and adds the folder's music. FindNamedShow and
 * FindLastSavedShow pick a folder under an archive root by name or by the newest Diashow.ini.
 */
#include "Show.h"

#include <BoundedRead.h>
#include <FileOps.h>
#include <IniFile.h>
#include <MessageNames.h>
#include <StoredCaption.h>
#include <StringList.h>

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace kalvora::player {

namespace {
QString WithSlash(const QString& folder) {
  return folder.endsWith('/') ? folder : folder + '/';
}
bool IsPlaceholder(const QString& title) {
  return title.trimmed().toUpper() == QLatin1String("SPECIALDUMMY");
}
}  // namespace

// The main window's rule, so the show plays every picture the slideshow lists.
bool IsSafePictureName(const QString& name) { return IsPlainFileName(name); }

int SecondsFromText(const QString& text) {
  bool ok = false;
  const int v = text.trimmed().toInt(&ok);
  // Non-numbers, zero and negatives give 5: " 12 " gives 12, "0" gives 5 and "9000" gives 3600.
  if (!ok || v < 1) return 5;
  return std::min(v, 3600);
}

QStringList AudioTitles(const QString& folderIn) {
  const QString folder = WithSlash(folderIn);
  QStringList names = FindFiles(folder, "*.mp3") + FindFiles(folder, "*.wav");
  // The two lists are merged before sorting, with case ignored, so mp3 and wav files interleave by
  // name: Audio001.mp3, Audio002.wav, Audio003.mp3.
  std::sort(names.begin(), names.end(),
            [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
  QStringList paths;
  // Only regular files: the music program would wait on a FIFO for ever.
  for (const QString& n : names)
    if (QFileInfo(folder + n).isFile()) paths << folder + n;
  return paths;
}

namespace {
void Unread(Show& show, const QString& file, ReadFailure why) {
  show.unreadFile = file;
  show.unreadWhy = why;
  // A missing file sets unreadFile but leaves refused empty; ReadShow's error then falls back to
  // naming Pictures.ini.
  if (why != ReadFailure::Missing) show.refused = ShownName(file) + ": " + ReadFailureText(why);
}
}  // namespace

bool CheckShowFiles(const QString& folderIn, Show& show) {
  // Starts from an empty Show, so no field of an earlier read survives.
  show = Show{};
  show.folder = WithSlash(folderIn);
  const FolderNames names(show.folder);
  const QString diashow = names.resolve("Diashow.ini"), list = names.resolve("Pictures.ini");
  // A missing Diashow.ini is allowed, but a missing Pictures.ini is not. The list is checked only
  // when Diashow.ini passed, so the first failure is the one recorded.
  if (const ReadFailure why = CheckRegularFile(diashow, kListFileLimit);
      why != ReadFailure::None && why != ReadFailure::Missing)
    Unread(show, diashow, why);
  else if (const ReadFailure why = CheckRegularFile(list, kListFileLimit); why != ReadFailure::None)
    Unread(show, list, why);
  return show.unreadFile.isEmpty();
}

bool ReadShow(const QString& folderIn, Show& show, QString* error) {
  show = Show{};
  show.folder = WithSlash(folderIn);
  // The folder is listed once: every name of the list is looked up in that listing.
  const FolderNames names(show.folder);
  const IniFile diashow(names.resolve("Diashow.ini"));
  if (diashow.readFailure() != ReadFailure::None && diashow.readFailure() != ReadFailure::Missing)
    Unread(show, diashow.fileName(), diashow.readFailure());
  show.title = diashow.readString("DIASHOW", "Titel").trimmed();
  // The placeholder title counts as no title, so the window shows none.
  if (IsPlaceholder(show.title)) show.title.clear();
  show.secondsPerPicture = SecondsFromText(diashow.readString("DIASHOW", "Time"));

  StringList lines;
  ReadFailure why = ReadFailure::None;
  const QString list = names.resolve("Pictures.ini");
  // A refused Diashow.ini is not overwritten by the list's own failure, because the settings
  // file's reason came first.
  if (!lines.loadFromFile(list, &why) && show.unreadFile.isEmpty()) Unread(show, list, why);
  if (!show.unreadFile.isEmpty()) {
    if (error) *error = show.refused.isEmpty() ? ShownName(show.folder + "Pictures.ini") : show.refused;
    return false;
  }
  for (int i = 0; i < lines.count(); ++i) {
    const QString& line = lines[i];
    const PictureListEntry entry = ReadPictureListLine(line);
    const QString& name = entry.name;
    if (name.isEmpty()) {
      // Blank lines are dropped silently; a line with text but no name is logged with its 1-based
      // number.
      if (!line.trimmed().isEmpty()) show.skipped << QString("%1: no name").arg(i + 1);
      continue;
    }
    if (!IsSafePictureName(name)) {
      show.skipped << QString("%1: refused name %2").arg(i + 1).arg(ShownName(name));
      continue;
    }
    const QString path = names.resolve(name);
    // Checked here, so a pipe or a huge file is no slide: reading it would stall the show.
    if (const ReadFailure bad = CheckRegularFile(path, kPictureFileLimit); bad != ReadFailure::None) {
      if (bad == ReadFailure::Missing)
        show.skipped << QString("%1: missing %2").arg(i + 1).arg(ShownName(name));
      else
        show.skipped << QString("%1: refused %2 (%3)")
                            .arg(i + 1)
                            .arg(ShownName(name), ReadFailureText(bad, kPictureFileLimit));
      continue;
    }
    // Only lines that pass every check become slides, in list order, so a slide's index need not
    // match its line number.
    show.slides.append(Slide{name, path, entry.caption});
  }
  show.audio = AudioTitles(show.folder);
  return true;
}

QString FindNamedShow(const QString& rootIn, const QString& name) {
  // Folder names follow the same plain-name rule as pictures, so only a direct child of root is
  // looked at.
  if (!IsSafePictureName(name)) return QString();
  const QString root = WithSlash(rootIn);
  const QString folder = ResolveNoCase(root + name);
  if (!QFileInfo(folder).isDir() || !QFileInfo(ResolveNoCase(folder + "/Diashow.ini")).isFile()) return QString();
  return folder;
}

QString FindLastSavedShow(const QString& rootIn) {
  const QString root = WithSlash(rootIn);
  QString best;
  QDateTime bestTime;
  for (const QString& name : FindFiles(root, "*", FindKind::Folders)) {
    const QString ini = ResolveNoCase(root + name + "/Diashow.ini");
    const QFileInfo fi(ini);
    if (!fi.isFile()) continue;
    if (IsPlaceholder(IniFile(ini).readString("DIASHOW", "Titel"))) continue;
    const QDateTime t = fi.lastModified();
    // Ties go to the higher folder name: the newer slideshow.
    if (best.isEmpty() || t > bestTime || (t == bestTime && name > QFileInfo(best).fileName())) {
      best = root + name;
      bestTime = t;
    }
  }
  return best;
}

}  // namespace kalvora::player
