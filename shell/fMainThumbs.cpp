// Slideshow pictures and their thumbnails: copying a picture into the open slideshow, free copy
// names, the current picture of the list and the thumbnail rebuilt after an edit.
#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QStatusBar>

#include "BusyCursor.h"
#include "FileOps.h"
#include "ImagingHooks.h"
#include "IniFile.h"
#include "Language.h"
#include "ListItems.h"
#include "Markup.h"
#include "Prompter.h"
#include "SaveFailure.h"
#include "StringHelpers.h"
#include "Thumbnails.h"
#include "fMain.h"

QString TMainForm::UniqueCopyName(const QString& path, const std::function<bool(const QString&)>& taken) {
  const QString folder = AddTrailingBackslash(DirectoryPart(path));
  const QString name = FileNamePart(path);
  // Split at points, empty words not counted: "..jpg" keeps ".jpg" and gives "_1.jpg".
  QStringList words = name.split('.', Qt::SkipEmptyParts);
  QString base = name, extension;
  if (!words.isEmpty() && name.contains('.')) {
    extension = "." + words.takeLast();
    base = words.join('.');
  }
  for (int n = 1;; ++n) {
    const QString candidate = folder + FitFileName(QString(), base, "_" + QString::number(n), extension);
    if (!QFileInfo::exists(candidate) && !(taken && taken(candidate))) return candidate;
  }
}

bool TMainForm::AddPictureToDiashow(const QString& source, int index, QStringList* notCopied) {
  BusyCursor busy;
  if (FArchiveFolder.isEmpty()) FArchiveFolder = NewArchiveFolder();
  const QString folder = SlideshowFolder();
  // A picture that is not copied is one line "name (reason)": in the caller's list, else told.
  const auto notCopiedLine = [&](const QString& reason) {
    const QString line = FileNamePart(source) + " (" + reason + ")";
    if (notCopied) *notCopied << line;
    else
      kalvora::CurrentPrompter().message(kalvora::MsgKind::Error, QString(), GetLanguageText(10000) + "\n" + line,
                                         kalvora::mbOk);
    return false;
  };
  kalvora::WriteFailure why = kalvora::WriteFailure::None;
  if (!kalvora::ForceDirectories(folder, &why))
    return notCopiedLine(shellwin::FolderNotMadeText(folder, why).replace('\n', ' '));
  {
    kalvora::IniFile ini(folder + "Diashow.ini");
    kalvora::IniFile::Batch batch(ini);
    ini.writeString("DIASHOW", "Titel", FDiashowTitle);
    ini.writeString("DIASHOW", "Time", FSecondsPerPicture);
    if (ini.updateFile()) MarkSlideshowSaved(false, true);
  }
  // A picture missing for now keeps its name: its line waits in Pictures.ini for it. A name
  // whose thumbnail name the list names is taken too, also while that picture is missing.
  const auto kept = [this](const QString& path) {
    return KeptLineNames(FileNamePart(path)) || ListNamesFile(SlideshowThumbnailName(FileNamePart(path)));
  };
  QString target = folder + SlideshowPictureName(FileNamePart(source));
  if (QFileInfo::exists(target) || kept(target)) target = UniqueCopyName(target, kept);
  const QString name = FileNamePart(target);
  // An item whose numbered thumbnail (made after an edit) has the new picture's thumbnail name
  // gets a copy under a free name first, so it keeps showing its own picture.
  const QString ownThumbnail = folder + SlideshowThumbnailName(name);
  for (int i = 0; i < DiashowListBox->Count(); ++i) {
    const QString item = DiashowListBox->Item(i);
    if (ItemThumbnailPath(item) != ownThumbnail) continue;
    const QString other = ItemFileName(item);
    const QString aside = folder + NumberedThumbnailName(FreeThumbnailNumber(other), other);
    kalvora::CopyFileReplace(ownThumbnail, aside);
    DiashowListBox->SetItem(i, RemadeListItem(item, aside, other));
  }
  kalvora::ReadFailure refused = kalvora::ReadFailure::None;
  if (!kalvora::CopyFileReplace(source, target, &why, &refused) || !QFileInfo(target).isFile())
    return notCopiedLine(shellwin::CopyFailureReason(refused, why));
  // The copy is as private as the user's picture (also one read through a copy in the
  // temporary folder); the user may write it, and a picture is no program. Where the disk does
  // not take this, the copy keeps what CopyFileReplace gave it: never more open than its source,
  // which is the user's picture or its owner-only copy, so nothing is left to tell.
  constexpr QFile::Permissions kReadWrite = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup |
                                            QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther;
  QFile::setPermissions(target, (SourcePictureMode(source) & kReadWrite) | QFile::ReadOwner | QFile::WriteOwner);
  // The copy is new: a thumbnail left under its name belongs to an earlier picture.
  MakeThumb(target, 70, false, true);
  DiashowListBox->Insert(index, MakeListItem(folder + SlideshowThumbnailName(name), name));
  SavePictureList();
  UpdateDiashowLabel();
  return true;
}

int TMainForm::FreeThumbnailNumber(const QString& fileName) const {
  const QString folder = SlideshowFolder();
  return ::FreeThumbnailNumber(folder, fileName, [this, &folder](const QString& name) {
    // A name the list keeps (also for a picture missing for now) is that picture's; and the
    // list keeps every picture it has loaded under its name: a name used before in this list
    // would show that old thumbnail again.
    return ListNamesFile(name) ||
           (DiashowListBox &&
            DiashowListBox->PictureCache().FindPicture(kalvora::ThumbnailItemPictureURL(folder + name)));
  });
}

void TMainForm::SetCurrentPicturePath() {
  const int index = DiashowListBox->ItemIndex();
  const QString name = index < 0 ? QString() : ItemFileName(DiashowListBox->Item(index));
  FCurrentPicturePath = IsPlainFileName(name) && !FArchiveFolder.isEmpty() ? SlideshowFolder() + name : QString();
}

void TMainForm::RefreshSelectedThumbnail(const QString& source) {
  const int index = DiashowListBox->ItemIndex();
  if (index < 0 || FCurrentPicturePath.isEmpty()) return;
  const QString caption = ItemCaption(DiashowListBox->Item(index));
  const QString shownBefore = ItemThumbnailPath(DiashowListBox->Item(index));
  const QString folder = SlideshowFolder();
  const QString name = FileNamePart(FCurrentPicturePath);
  const int n = FreeThumbnailNumber(name);
  const QString plain = folder + SlideshowThumbnailName(name);
  const QString numbered = folder + NumberedThumbnailName(n, name);
  if (ListNamesFile(FileNamePart(plain))) {
    // The plain thumbnail's name is a picture of the list: only the numbered one is made.
    MakeThumbnailFile(PicImage3, source.isEmpty() ? folder + name : source, numbered, 70);
  } else {
    if (source.isEmpty()) MakeThumb(folder + name, 70, false, true);
    else MakeThumbnailFile(PicImage3, source, plain, 70);
    kalvora::CopyFileReplace(plain, numbered);
  }
  // A new file name: the list keeps the pictures it has loaded by name.
  DiashowListBox->Delete(index);
  DiashowListBox->Insert(index, MakeListItem(numbered, name, caption));
  DiashowListBox->SetItemIndex(index);
  // Every other item of the same picture (a list may name one twice) shows the edit too.
  QStringList replaced{shownBefore};
  for (int i = 0; i < DiashowListBox->Count(); ++i) {
    const QString item = DiashowListBox->Item(i);
    if (i == index || ItemFileName(item) != name) continue;
    replaced << ItemThumbnailPath(item);
    DiashowListBox->SetItem(i, RemadeListItem(item, numbered, name));
  }
  replaced.removeDuplicates();
  for (const QString& thumbnail : replaced) RemoveReplacedThumbnail(thumbnail, name);
  if (source.isEmpty()) ShowPreview(FCurrentPicturePath, true, true);
}

void TMainForm::RemoveReplacedThumbnail(const QString& thumbnail, const QString& fileName) {
  const QString folder = SlideshowFolder();
  const QString own = FileNamePart(thumbnail);
  // Only a numbered copy made after an edit: the plain thumbnail is the picture's own.
  if (DirectoryPart(thumbnail) != DirectoryPart(folder + fileName) || !own.startsWith("_THUMB_") ||
      !own.endsWith(fileName))
    return;
  const QString number = own.mid(7, own.size() - 7 - fileName.size());
  bool numeric = !number.isEmpty();
  for (QChar c : number) numeric = numeric && c >= '0' && c <= '9';
  if (!numeric) return;
  // A picture whose own thumbnail has this name keeps it, and so does any item still showing it.
  const QString owner = ThumbnailPictureName(own);
  if (QFileInfo::exists(folder + owner) || KeptLineNames(owner)) return;
  for (int i = 0; i < DiashowListBox->Count(); ++i)
    if (ItemThumbnailPath(DiashowListBox->Item(i)) == thumbnail) return;
  QFile::remove(thumbnail);
}
