// Reading a source folder into the source list (with JPEG copies of the other formats made in
// the program's temporary picture folder, never in the source folder) and the deferred preview.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QSet>
#include <QPushButton>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTimer>
#include <QToolButton>
#include <cmath>
#include <new>
#include <optional>

#include "BoundedRead.h"
#include "BusyCursor.h"
#include "DecodeAhead.h"
#include "FileOps.h"
#include "ImagingHooks.h"
#include "Language.h"
#include "NameLines.h"
#include "ListItems.h"
#include "PicErrCode.h"
#include "Prompter.h"
#include "Rounding.h"
#include "RunningRead.h"
#include "PictureRefusal.h"
#include "SaveFailure.h"
#include "ProgramWindows.h"
#include "PxFile.h"
#include "SlideshowEntries.h"
#include "StringHelpers.h"
#include "Thumbnails.h"
#include "fMain.h"

namespace {
// The same folder, however it is written.
bool sameFolder(const QString& a, const QString& b) {
  if (a.isEmpty() || b.isEmpty()) return false;
  const QString ca = QFileInfo(a).canonicalFilePath(), cb = QFileInfo(b).canonicalFilePath();
  if (!ca.isEmpty() && !cb.isEmpty()) return ca == cb;
  return QDir::cleanPath(a) == QDir::cleanPath(b);
}

// The status bar's text and the progress bar's value while a folder is read; both are
// painted at once, as the read keeps the event loop waiting.
void showProgress(QStatusBar* bar, QProgressBar* progress, const QString& text, int percent) {
  bar->showMessage(text);
  progress->setValue(std::clamp(percent, 0, 100));
  progress->repaint();
  bar->repaint();
}

// A picture of the folder read through JPEG copies of it.
struct Converted {
  QString name;
  bool convertible = false;  // a format that is read through a JPEG copy
  QStringList copies;        // the copies made of it in this read
};

// Every file of the folder with the copies to make of it, and each copy's source and target.
struct Conversions {
  std::vector<Converted> files;
  QStringList sources, targets;
};

Conversions conversionsOf(const QString& folder, const QStringList& names, bool readingTemp) {
  Conversions c;
  c.files.reserve(names.size());
  for (const QString& name : names) {
    QStringList copies = ConvertedCopyNames(name);
    const bool convertible = !copies.isEmpty();
    if (IsConvertedCopyName(name) && readingTemp) copies.clear();  // a copy of an earlier reading
    for (const QString& copy : copies) {
      c.sources << folder + name;
      c.targets << folder + copy;
    }
    c.files.push_back({name, convertible, std::move(copies)});
  }
  return c;
}

// How many copies the workers make ahead: all but the last, which this thread makes with the
// preview component (left holding it as before); none when one copy would overwrite or read
// another, as they are then made in order.
int copiesAhead(const Conversions& c) {
  int ahead = std::max(0, int(c.targets.size()) - 1);
  const QSet<QString> targetSet(c.targets.begin(), c.targets.end());
  if (targetSet.size() != c.targets.size()) ahead = 0;
  for (const QString& s : c.sources)
    if (targetSet.contains(s)) ahead = 0;
  return ahead;
}

// Something other than a folder stands under the name: a picture, or a file that is refused as one.
bool standsThere(const QString& path) {
  const QFileInfo file(path);
  return file.exists() && !file.isDir();
}

// A JPEG file of the folder read into the list, with its cached thumbnail.
struct Listed {
  QString name, picture, thumbnail;
};
}  // namespace

void TMainForm::OpenBitBtnClick() {
  QString chosen;
  // The first time (or when the folder is gone) the dialog starts in the user's pictures.
  QString start = UserSourceFolder();
  if (start.isEmpty() || !QFileInfo(start).isDir()) {
    start = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    if (!QFileInfo(start).isDir()) start = QDir::homePath();
  }
  for (;;) {
    chosen = kalvora::CurrentPrompter().openFile(
        GetLanguageText(591), start, shellwin::Text(14207, "Alle Bilddateien") + "|*.jpg;*.jpeg;*.bmp;*.tif;*.tiff;*.gif");
    if (chosen.isEmpty()) return;
    const QString folder = AddTrailingBackslash(DirectoryPart(chosen));
    QString archive;
    if (OpenListBox->currentRow() >= 0 && OpenListBox->currentItem() && OpenListBox->currentItem()->isSelected())
      archive = FArchiveRoot + SlideshowEntryFolder(OpenListBox->currentItem()) + "/";
    if (!archive.isEmpty() && folder.toUpper().contains(archive.toUpper())) {
      kalvora::CurrentPrompter().message(kalvora::MsgKind::Information, QString(), GetLanguageText(10003), kalvora::mbOk);
      continue;
    }
    break;
  }
  const QString folder = AddTrailingBackslash(DirectoryPart(chosen));
  if (!FSourceFolder.isEmpty() && AddTrailingBackslash(FSourceFolder) != folder) DeleteConvertedCopies(FSourceFolder);
  FSourceFolder = folder;
  FChosenSourceFolder = folder;
  BilderEinlesen(FSourceFolder);
}

QString TMainForm::UserSourceFolder() const {
  if (!FChosenSourceFolder.isEmpty()) return FChosenSourceFolder;
  return sameFolder(FSourceFolder, FTempPicFolder) ? QString() : FSourceFolder;
}

QFileDevice::Permissions TMainForm::SourcePictureMode(const QString& path) const {
  const auto it = FTempCopyModes_.constFind(path);
  return it != FTempCopyModes_.cend() ? *it : QFile::permissions(path);
}

void TMainForm::StopRunningRead() {
  if (!FStopRead_) return;
  const std::function<void()> stop = std::move(FStopRead_);
  FStopRead_ = nullptr;
  stop();
}

bool TMainForm::KeepReading(int generation) {
  QCoreApplication::processEvents();
  return generation == FReadGeneration_ && !FClosed_;
}

void TMainForm::ClearTempPicFolder() {
  StopRunningRead();  // no worker writes into the folder while it is emptied
  if (FTempPicFolder.isEmpty()) return;
  for (const QString& name : kalvora::FindFiles(FTempPicFolder, "*.*")) QFile::remove(FTempPicFolder + name);
  FTempCopyModes_.clear();
}

void TMainForm::DeleteConvertedCopies(const QString& folder) {
  // Converted copies are made only in the temporary picture folder; a picture of the user's
  // own that happens to carry such a name is never touched.
  if (!sameFolder(folder, FTempPicFolder)) return;
  StopRunningRead();
  const QString prefix = AddTrailingBackslash(folder);
  for (const QString& name : kalvora::FindFiles(folder, "*.*"))
    if (IsConvertedCopyName(name)) QFile::remove(prefix + name);
}

void TMainForm::BilderEinlesen(const QString& folder) {
  RunningRead read(this);
  Timer2->stop();  // a preview asked for in the list that goes now
  ReadSourceFolder(read, folder);
  // The preview component made the last JPEG copy: what is selected shows again, unless a
  // picture of the new list was picked meanwhile.
  if (!read.overtaken() && FileListBox->SelCount() == 0) ShowSelectedPreview();
}

void TMainForm::ReadSourceFolder(RunningRead& read, const QString& folderIn) {
  QString folder = AddTrailingBackslash(folderIn);
  FileListBox->Clear();
  FileListBox->SetSorted(false);
  FDragFromSourceList = false;
  BusyCursor busy;
  repaint();
  // Reading the temporary folder itself (a source folder kept from before) must not empty it.
  const bool readingTemp = sameFolder(folder, FTempPicFolder);
  if (!readingTemp) ClearTempPicFolder();

  if (!QFileInfo(folder).isDir()) {
    kalvora::CurrentPrompter().message(kalvora::MsgKind::Warning, QString(), GetLanguageText(14003) + " " + folder,
                                       kalvora::mbOk);
    return;
  }

  // Count pass.
  const QStringList names = kalvora::FindFiles(folder, "*.*");
  FFileCount = int(names.size()) + 2;  // with the "." and ".." entries
  FFilesDone = 0;
  bool needsConversion = false;
  // Any name a converted copy would be made for, a hidden one too: the copying names it as left out.
  for (const QString& name : names)
    if (!ConvertedCopyNames(name).isEmpty()) needsConversion = true;

  // One broken picture is reported, by name and reason, and the others are still read. A
  // picture whose name is no valid UTF-8 cannot be opened under any name here: it is named too.
  shellwin::RefusedPictures failed;
  for (const QString& shown : kalvora::UndecodableNames(folder))
    if (IsSourcePictureName(shown)) failed.addWithReason(shown, shellwin::Text(14101, "der Name ist kein gültiges UTF-8"));
  if (needsConversion && !readingTemp) {
    if (!CopySourcePictures(folder, names, failed)) return;
    folder = FTempPicFolder;
  } else if (!readingTemp) {
    QDir::setCurrent(folder);
  }
  if (needsConversion && !ConvertSourcePictures(read, folder, readingTemp, failed)) return;
  if (!ListSourcePictures(read, folder, failed)) return;
  FileListBox->SetSorted(true);
  StatusBar1->clearMessage();
  PicProgressBar->hide();
  if (!failed.isEmpty())
    kalvora::CurrentPrompter().message(kalvora::MsgKind::Warning, QString(),
                                       GetLanguageText(14002) + "\n" + failed.lines(), kalvora::mbOk);
}

bool TMainForm::CopySourcePictures(const QString& folder, const QStringList& names,
                                   shellwin::RefusedPictures& failed) {
  // The folder's pictures go into the temporary folder, where the copies are made. Only
  // pictures: hidden and other files of the user's stay where they are, and what is copied can
  // be read by the user alone, as the folder it lies in. Each picture's own mode is kept aside
  // for the slideshow copy made of it.
  const auto refuse = [this](int id, const char* german, const QString& reason = QString()) {
    QString text = shellwin::Text(id, german) + " " + FTempPicFolder;
    if (!reason.isEmpty()) text += "\n" + shellwin::Text(10205, "Grund:") + " " + reason;
    kalvora::CurrentPrompter().message(kalvora::MsgKind::Error, QString(), text, kalvora::mbOk);
    return false;
  };
  kalvora::WriteFailure why = kalvora::WriteFailure::None;
  if (!kalvora::ForceDirectories(FTempPicFolder, &why))
    return refuse(10420, "Der Ordner für die Kopien der Bilder konnte nicht angelegt werden, es wurde nichts eingelesen:",
                  shellwin::FolderFailureReason(why));
  constexpr QFile::Permissions kOwnerOnly = QFile::ReadOwner | QFile::WriteOwner;
  if (!QFile::setPermissions(FTempPicFolder, kOwnerOnly | QFile::ExeOwner))
    return refuse(10421, "Der Ordner für die Kopien der Bilder kann nicht nur für Sie lesbar gemacht werden, es wurde "
                         "nichts eingelesen:");
  PicProgressBar->show();
  QStringList copyFailed;
  for (const QString& name : names) {
    // What is no picture to read (a pipe, a device, a file past the picture cap) is not copied
    // but refused as it would be in the folder itself.
    const QString copy = FTempPicFolder + name;
    if (IsHiddenSourcePicture(name) && standsThere(folder + name)) {
      failed.addWithReason(name, shellwin::Text(10391, "versteckte Datei"));
    } else if (IsSourcePictureName(name) && standsThere(folder + name) &&
        kalvora::CheckRegularFile(folder + name, kalvora::kPictureFileLimit) != kalvora::ReadFailure::None) {
      failed.add(folder + name);
    } else if (IsSourcePictureName(name) && QFileInfo(folder + name).isFile()) {
      // A source that vanished meanwhile is simply missing afterwards; a copy that failed or
      // could not be made private is reported and left out.
      const QFile::Permissions mode = QFile::permissions(folder + name);
      kalvora::WriteFailure why = kalvora::WriteFailure::None;
      kalvora::ReadFailure refused = kalvora::ReadFailure::None;
      const bool copied = kalvora::CopyFileReplace(folder + name, copy, &why, &refused);
      if (copied && QFile::setPermissions(copy, kOwnerOnly)) {
        FTempCopyModes_.insert(copy, mode);
      } else if (QFileInfo::exists(folder + name)) {
        QFile::remove(copy);
        copyFailed << (copied ? folder + name
                              : folder + name + " (" + shellwin::CopyFailureReason(refused, why) + ")");
      }
    }
    ++FFilesDone;
    const int percent = kalvora::PercentDone(FFilesDone, FFileCount);
    showProgress(StatusBar1, PicProgressBar, shellwin::Text(14010, "Bilder kopieren") + " " + QString::number(percent) + "%",
                 percent);
  }
  shellwin::ReportCopyFailures(copyFailed);
  FSourceFolder = FTempPicFolder;
  if (!QDir::setCurrent(FTempPicFolder)) {
    PicProgressBar->hide();
    kalvora::CurrentPrompter().message(kalvora::MsgKind::Error, QString(), "I/O error 103: " + FTempPicFolder,
                                       kalvora::mbOk);
    return false;
  }
  PicProgressBar->hide();
  FFilesDone = 0;
  return true;
}

bool TMainForm::ConvertSourcePictures(RunningRead& read, const QString& folder, bool readingTemp,
                                      shellwin::RefusedPictures& failed) {
  PicProgressBar->show();
  const Conversions jobs = conversionsOf(folder, kalvora::FindFiles(folder, "*.*"), readingTemp);
  const QStringList& sources = jobs.sources;
  const QStringList& targets = jobs.targets;
  const int ahead = copiesAhead(jobs);
  OrderedWork<int> converting(
      ahead, [&sources, &targets](int i, BudgetTurn& turn) { return ConvertToJpegFile(sources[i], targets[i], &turn); },
      ReadWorkerCount(0, ahead), std::make_shared<PixelBudget>(ReadPixelBudget()));
  WatchedWork watching(read, converting);
  bool copying = false;
  for (const Converted& file : jobs.files) {
    const QString& name = file.name;
    for (const QString& copy : file.copies) {
      const int index = converting.next();
      std::optional<int> made;
      if (index < ahead) {
        made = converting.take(read.pump());
        if (read.overtaken()) return false;
      }
      bool ok = made && *made == 1;
      if (!made) {
        try {
          ConvertToJpeg(ViewPicImage, folder + name, folder + copy);
          ok = true;
        } catch (const std::bad_alloc&) {
          made = px::kNoMemory;
        } catch (const EPicException&) {
          made = ViewPicImage->LastError();  // the status the component failed with
        }
      }
      // In temppic/ a copy is the user's alone; its slideshow copy takes the mode of the
      // picture it was made from.
      if (ok && QFile::setPermissions(folder + copy, QFile::ReadOwner | QFile::WriteOwner)) {
        FTempCopyModes_.insert(folder + copy, SourcePictureMode(folder + name));
      } else {
        QFile::remove(folder + copy);
        failed.add(folder + name, made ? *made : 0);
      }
    }
    ++FFilesDone;
    if (!copying && file.convertible && OnReadPhase) {
      copying = true;
      OnReadPhase(ReadPhase::Copies);
      if (read.overtaken()) return false;
    }
    const int percent = kalvora::PercentDone(FFilesDone, FFileCount);
    showProgress(StatusBar1, PicProgressBar,
                 GetLanguageText(14000) + " " + QString::number(percent) + " " + GetLanguageText(14001), percent);
  }
  return true;
}

bool TMainForm::ListSourcePictures(RunningRead& read, const QString& folder, shellwin::RefusedPictures& failed) {
  const QStringList names = kalvora::FindFiles(folder, "*.*");
  FFileCount = 0;
  for (const QString& name : names)
    if (kalvora::MatchesMask(name, "*.jpg")) ++FFileCount;
  FFilesDone = 0;
  // The list shows each picture by its thumbnail there: without the folder nothing can be listed.
  kalvora::WriteFailure why = kalvora::WriteFailure::None;
  if (!kalvora::ForceDirectories(FAppDir + "thumbs/", &why)) {
    PicProgressBar->hide();
    StatusBar1->clearMessage();
    shellwin::Inform(shellwin::FolderNotMadeText(FAppDir + "thumbs/", why));
    return false;
  }
  PicProgressBar->show();
  std::vector<Listed> listed;
  for (const QString& name : names) {
    // A pipe or a device under a picture's name is read like any picture, and so refused with
    // its reason; only folders are no pictures at all.
    if (!name.toUpper().contains(".JPG") || !standsThere(folder + name)) continue;
    listed.push_back({name, folder + name, FAppDir + "thumbs/" + CacheThumbnailName(folder + name)});
  }
  // Every core reads ahead: the pictures without a cached thumbnail are decoded and their
  // thumbnails made, and each entry's thumbnail is read for the list.
  std::vector<AheadItem> ahead;
  ahead.reserve(listed.size());
  for (const Listed& file : listed) ahead.push_back(AheadItem::ListEntry(file.picture, file.thumbnail));
  DecodeAhead reading(std::move(ahead), ThumbnailFrameOf(PicImage3), 70);
  WatchedWork watching(read, reading);
  for (const Listed& file : listed) {
    if (!standsThere(file.picture)) continue;  // gone while the folder was read
    std::optional<DecodedPicture> decoded = reading.takeIfNext(file.picture, read.pump());
    if (read.overtaken()) return false;
    MakeThumb(file.picture, 70, true, false, decoded && decoded->decoded ? &*decoded : nullptr);
    ++FFilesDone;
    // A file that is no readable picture gets no thumbnail: it is reported, not listed.
    if (!QFileInfo(file.thumbnail).isFile()) {
      failed.add(file.picture, decoded ? decoded->status : 0);
      continue;
    }
    AdoptListPicture(FileListBox->PictureCache(), decoded);
    FileListBox->Add(MakeListItem(file.thumbnail, file.name));
    if (FileListBox->Count() == 1 && OnReadPhase) {
      OnReadPhase(ReadPhase::Listing);
      if (read.overtaken()) return false;
    }
  }
  return true;
}

void TMainForm::FileListBoxClick() {
  DisablePictureTools();
  FDragFromSourceList = true;
  FSavedDiashowIndex = DiashowListBox->ItemIndex();
  const int index = FileListBox->ItemIndex();
  FPreviewItem = index < 0 ? QString() : FileListBox->Item(index);
  // The tools act on the picture selected in the slideshow list, which they load themselves.
  BildbearbeitungBitBtn->setEnabled(true);
  for (QWidget* w : {SpeedButton5, SpeedButton6, SpeedButton7, SpeedButton9, SpeedButton10}) w->setEnabled(true);
  Timer2->start();
}

void TMainForm::FileListBoxDblClick() { SpeedButton1Click(); }

void TMainForm::Timer1Timer() {
  if (FModifierKeyDown) {
    Timer1->start();
    return;
  }
  Timer1->stop();
  ShowPreview(FPreviewItem, true, false);
}

void TMainForm::Timer2Timer() {
  Timer2->stop();
  ShowPreview(FPreviewItem, false, false);
}

void TMainForm::ShowPreview(const QString& item, bool fromDiashow, bool force) {
  if (!force && item == FLastPreviewItem) return;
  FLastPreviewItem = item;
  if (item.isEmpty()) return;
  QString path;
  if (fromDiashow) {
    const QString name = item.contains('>') ? ItemFileName(item) : FileNamePart(item);
    path = SlideshowFolder() + name;
  } else {
    const QString name = item.contains('>') ? ItemFileName(item) : item;
    path = QFileInfo(name).isAbsolute() ? name : AddTrailingBackslash(FSourceFolder) + name;
  }
  // A picture that cannot be read shows nothing of another picture beside its name: no
  // preview, and why in the status line.
  QString unreadable = shellwin::UnreadablePicture(path);
  if (unreadable.isEmpty() && !LoadPictureInto(ViewPicImage, path)) unreadable = shellwin::CannotLoadPicture(path);
  if (unreadable.isEmpty()) {
    ViewPicImage->SetPaintSizeMode(PicFitMode);
    ViewPicImage->repaint();
    ViewPicImage->show();
    FPreviewPath_ = path;
  } else {
    ViewPicImage->hide();
    FPreviewPath_.clear();
  }
  if (DiashowListBox->ItemIndex() != FSavedDiashowIndex && FSavedDiashowIndex < DiashowListBox->Count())
    DiashowListBox->SetItemIndex(FSavedDiashowIndex);
  if (unreadable.isEmpty()) {
    ShowPictureInfo(path);
  } else {
    StatusBar1->showMessage(unreadable);
    StatusBar1->repaint();
  }
}

void TMainForm::ClearPreview() {
  Timer1->stop();
  Timer2->stop();
  FPreviewPath_.clear();
  FPreviewItem.clear();
  FLastPreviewItem.clear();
  ViewPicImage->hide();
  StatusBar1->clearMessage();
}

void TMainForm::ShowSelectedPreview() {
  const int index = DiashowListBox ? DiashowListBox->ItemIndex() : -1;
  if (index < 0 || !DiashowListBox->Selected(index)) {
    ClearPreview();
    return;
  }
  FSavedDiashowIndex = index;
  ShowPreview(ItemFileName(DiashowListBox->Item(index)), true, true);
}

void TMainForm::ShowPictureInfo(const QString& path) {
  QString t = "   ";
  const QString format = TPicImage::FileFormatName(ViewPicImage->InfoFormat());
  if (format == "NOT SUPPORTED") t += "     " + QString::number(ViewPicImage->InfoFormat());
  else t += format;
  t += "     " + QString::number(ViewPicImage->InfoWidth()) + "x" + QString::number(ViewPicImage->InfoHeight());
  t += "     " + QString::number(ViewPicImage->InfoBits()) + "Bit Farben  ";
  t += "     " + ViewPicImage->InfoText();
  // A long name leaves room for the picture's facts behind it.
  constexpr int kLongestStatusName = 48;
  StatusBar1->showMessage(shellwin::ShownName(FileNamePart(path), kLongestStatusName) + " " + t);
  StatusBar1->repaint();
}

void TMainForm::EnablePictureTools() {
  BildbearbeitungBitBtn->setEnabled(true);
  for (QWidget* w : {SpeedButton5, SpeedButton6, SpeedButton7, SpeedButton9, SpeedButton10}) w->setEnabled(true);
  QPalette p = TextLabel->palette();
  p.setColor(QPalette::WindowText, QColor(0x00, 0x00, 0x80));  // navy
  TextLabel->setPalette(p);
}

void TMainForm::DisablePictureTools() {
  BildbearbeitungBitBtn->setEnabled(false);
  for (QWidget* w : {SpeedButton5, SpeedButton6, SpeedButton7, SpeedButton9, SpeedButton10}) w->setEnabled(false);
  QPalette p = TextLabel->palette();
  p.setColor(QPalette::WindowText, QColor(0x80, 0x80, 0x80));  // grey
  TextLabel->setPalette(p);
}

void TMainForm::DiashowListBoxKeyDown(int key) {
  if (key == Qt::Key_Shift || key == Qt::Key_Control) FModifierKeyDown = true;
  if (key == Qt::Key_Delete) SpeedButton3Click();
}

void TMainForm::DiashowListBoxKeyUp(int key) {
  if (key == Qt::Key_Shift || key == Qt::Key_Control) FModifierKeyDown = false;
}

void TMainForm::DirectoryListBox1Click() { DisablePictureTools(); }
