/*
 * Runs an editor's edit steps with undo and redo kept as JPEG files in a folder rather than in
 * memory. EditSession::Open loads the picture into the view, BeginStep hands out a move-only
 * EditStep, and that step ends in one of the Commit calls or in Rollback; its destructor rolls
 * back a step left open. Snapshot k holds the picture after k-1 steps, undoIndex_ counts the steps
 * now applied, and redoTop_ is the highest count Redo can reach. The working copy always mirrors
 * the view. SaveBack writes into the picture's own file, and Close rolls back and removes the
 * snapshots.
 */
#include "EditStep.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <exception>
#include <new>
#include <utility>

#include "EditorFiles.h"
#include "PicImageVCL.h"
#include "PictureRefusal.h"
#include "ProgramWindows.h"

namespace editor {

// ---- EditStep ---------------------------------------------------------------------------------
EditStep::EditStep(EditStep&& other) noexcept : session_(other.session_) { other.session_ = nullptr; }

// The step this handle already holds is rolled back before it takes the other, so an open step is
// never dropped unreverted.
EditStep& EditStep::operator=(EditStep&& other) noexcept {
  if (this != &other) {
    Rollback();
    session_ = other.session_;
    other.session_ = nullptr;
  }
  return *this;
}

// A step neither committed nor rolled back is reverted here with no reason, and report shows
// nothing for empty text.
EditStep::~EditStep() { Rollback(); }

// std::exchange clears the handle first, so the destructor never rolls back a step that commit
// already finished or rolled back itself.
bool EditStep::CommitView(Notify notify) {
  EditSession* s = std::exchange(session_, nullptr);
  return s && s->commit(QString(), nullptr, notify);
}

bool EditStep::CommitPicture(const px::Bitmap& picture, Notify notify) {
  EditSession* s = std::exchange(session_, nullptr);
  return s && s->commit(QString(), &picture, notify);
}

// An empty path means the step made no file; the step is rolled back with a message instead of
// committing the unchanged view.
bool EditStep::CommitFile(const QString& path, Notify notify) {
  EditSession* s = std::exchange(session_, nullptr);
  if (s && path.isEmpty()) {
    s->rollback(QString::fromUtf8("Der Bearbeitungsschritt hat kein Ergebnis."));
    return false;
  }
  return s && s->commit(path, nullptr, notify);
}

// A second call finds session_ null and does nothing.
void EditStep::Rollback(const QString& reason) {
  if (EditSession* s = std::exchange(session_, nullptr)) s->rollback(reason);
}

// ---- EditSession ------------------------------------------------------------------------------
namespace {
// The picture by name and the reason it cannot be loaded (status: the component's, 0 when none).
QString loadError(const QString& path, int status) { return shellwin::CannotLoadPicture(path, status); }
}  // namespace

EditSession::~EditSession() = default;

QString EditSession::WorkingCopyPath() const { return folder_ + WorkingCopyName; }
QString EditSession::SnapshotPath(int n) const { return folder_ + SnapshotName(n); }

void EditSession::report(const QString& text) const {
  if (!text.isEmpty() && hooks_.report) hooks_.report(text);
}

// The number is read from index 5 up to the ".jpg" suffix. With first = 4, snapshots 1 to 3 stay,
// and a name that does not parse is removed only when first <= 0.
void EditSession::removeSnapshotsFrom(int first) {
  const QDir dir(folder_);
  for (const QString& name : dir.entryList({QStringLiteral("UNDO*.jpg")}, QDir::Files)) {
    bool ok = false;
    const int n = name.mid(5, name.size() - 9).toInt(&ok);
    if (first <= 0 || (ok && n >= first)) QFile::remove(folder_ + name);
  }
}

// Succeeds only when Load returns 1 and pixels exist. Out of memory maps to kNoMemory, and other
// exceptions use the component's last error; error may be null.
bool EditSession::loadInto(const QString& path, QString* error) {
  int status = px::kFail;
  try {
    if (view_->Load(path, 0, 1, 1) == 1 && view_->IsAllocated()) return true;
    status = view_->LastError();
  } catch (const std::bad_alloc&) {
    status = px::kNoMemory;
  } catch (const std::exception&) {
    status = view_->LastError();
  }
  if (error) *error = loadError(path, status);
  return false;
}

// Resets all state and removes every snapshot and the working copy. The trailing '/' matters
// because paths are built by appending names.
bool EditSession::Open(TPicImage* view, const QString& folder, const QString& picturePath) {
  view_ = view;
  folder_ = folder.endsWith('/') ? folder : folder + '/';
  picturePath_ = picturePath;
  undoIndex_ = redoTop_ = 0;
  changed_ = currentSaved_ = deferred_ = stepOpen_ = false;
  // What an earlier showing (of maybe another picture) left must never come back.
  removeSnapshotsFrom(0);
  QFile::remove(WorkingCopyPath());
  originalFormat_ = 0;
  QString error;
  if (picturePath.isEmpty() || !QFileInfo(picturePath).isFile() || !loadInto(picturePath, &error)) {
    report(loadError(picturePath, view_->LastError()));
    return false;
  }
  // Kept for SaveBack, to write back in the file's own format; it stays 0 when loading fails.
  originalFormat_ = view_->InfoFormat();
  return true;
}

// Encodes once; the same bytes go to the working copy and, if asked, to snapshot undoIndex_+1.
// Status 1 is success, and an exception counts as 0.
bool EditSession::writeCurrent(bool alsoSnapshot, QString* error) {
  QByteArray bytes;
  int status = 0;
  try {
    status = EncodePicture(view_->Bitmap(), px::kFormatJpeg422, 24, 2, bytes);
  } catch (const std::exception&) {
    status = 0;
  }
  if (status != 1) {
    if (error) *error = QString::fromUtf8("Das Bild kann nicht als JPEG gespeichert werden (Code %1).").arg(status);
    return false;
  }
  if (!WriteFileAtomic(WorkingCopyPath(), bytes, error)) return false;
  return !alsoSnapshot || WriteFileAtomic(SnapshotPath(undoIndex_ + 1), bytes, error);
}

bool EditSession::EnsureWorkingCopy() {
  if (!view_ || !view_->IsAllocated()) return false;
  QString error;
  if (writeCurrent(false, &error)) return true;
  report(error);
  return false;
}

// Returns an empty step, whose commits return false, when no picture is loaded or a step is
// already open. The current picture is written as snapshot undoIndex_+1 only if currentSaved_ is
// false, e.g. the first step after Open writes snapshot 1.
EditStep EditSession::BeginStep() {
  if (!view_ || stepOpen_ || !view_->IsAllocated()) return EditStep();
  // The picture as it is now is kept as a file (a copy in memory would cost as much as the
  // step itself on a large picture): a dropped step goes back to it.
  stepWroteSnapshot_ = false;
  if (!currentSaved_) {
    QString error;
    if (!writeCurrent(true, &error)) {
      report(error);
      return EditStep();
    }
    // Lets rollback remove the snapshot 1 this step wrote.
    stepWroteSnapshot_ = true;
    currentSaved_ = true;
  }
  stepOpen_ = true;
  return EditStep(this);
}

// A bitmap replaces the view, a file is loaded into it, and with neither the view's own pixels are
// the result. Example: undoIndex_ = 2 writes snapshot 4, removes 5 onward, and leaves undoIndex_
// and redoTop_ at 3.
bool EditSession::commit(const QString& file, const px::Bitmap* picture, EditStep::Notify notify) {
  if (!stepOpen_) return false;
  QString error;
  QByteArray bytes;
  try {
    if (picture) {
      if (view_->SetBitmap(picture) != 1) error = QString::fromUtf8("Das Ergebnis kann nicht übernommen werden.");
    } else if (!file.isEmpty()) {
      loadInto(file, &error);
    }
    if (error.isEmpty() && !view_->IsAllocated()) error = QString::fromUtf8("Das Ergebnis ist leer.");
    if (error.isEmpty()) {
      const int status = EncodePicture(view_->Bitmap(), px::kFormatJpeg422, 24, 2, bytes);
      if (status != 1) error = QString::fromUtf8("Das Bild kann nicht als JPEG gespeichert werden (Code %1).").arg(status);
    }
  } catch (const std::exception& e) {
    error = QString::fromUtf8("Der Bearbeitungsschritt ist fehlgeschlagen: %1").arg(QString::fromUtf8(e.what()));
  }
  if (error.isEmpty() && WriteFileAtomic(WorkingCopyPath(), bytes, &error) &&
      WriteFileAtomic(SnapshotPath(undoIndex_ + 2), bytes, &error)) {
    // The step is in: a new step after undo cuts the redo chain.
    removeSnapshotsFrom(undoIndex_ + 3);
    ++undoIndex_;
    redoTop_ = undoIndex_;
    changed_ = true;
    currentSaved_ = true;
    stepOpen_ = false;
    // Notify::Full tells the committed hook now; otherwise deferred_ is set until FinishDeferred.
    if (notify == EditStep::Notify::Full) notifyCommitted();
    else deferred_ = true;
    if (hooks_.stateChanged) hooks_.stateChanged();
    return true;
  }
  // Any failure, including a failed write, restores the picture from before the step.
  rollback(error.isEmpty() ? QString::fromUtf8("Der Bearbeitungsschritt ist fehlgeschlagen.") : error);
  return false;
}

// At undoIndex_ 0 the original file is tried first and the snapshot second; otherwise only the
// snapshot is tried.
void EditSession::rollback(const QString& reason) {
  if (!stepOpen_) return;
  stepOpen_ = false;
  // Back to the last snapshot: the picture's own file before the first step.
  const QString snapshot = SnapshotPath(undoIndex_ + 1);
  if (!(undoIndex_ == 0 && loadInto(picturePath_, nullptr)) && !loadInto(snapshot, nullptr))
    report(QString::fromUtf8("Der letzte Zwischenstand „%1“ kann nicht geladen werden.").arg(SnapshotName(undoIndex_ + 1)));
  // The working copy holds the picture before the step again.
  CopyFileAtomic(snapshot, WorkingCopyPath());
  // Removing the snapshot 1 this step wrote and clearing currentSaved_ makes the next BeginStep
  // write it again.
  if (stepWroteSnapshot_ && undoIndex_ == 0) {
    QFile::remove(SnapshotPath(1));
    currentSaved_ = false;
  }
  if (hooks_.stateChanged) hooks_.stateChanged();
  report(reason);
}

void EditSession::notifyCommitted() {
  deferred_ = false;
  changed_ = true;
  if (hooks_.committed) hooks_.committed(WorkingCopyPath());
}

// Only when a picture is loaded; clears deferred_ through notifyCommitted.
void EditSession::FinishDeferred() {
  if (view_ && view_->IsAllocated()) notifyCommitted();
}

// Example: undoIndex_ = 3 loads snapshot 3, the picture after 2 steps, and becomes 2. At 1 the
// original file is loaded, but snapshot 1 must still exist for the working copy.
bool EditSession::Undo() {
  if (!view_ || stepOpen_ || undoIndex_ < 1) return false;
  // The first snapshot is the picture's own file, loaded without a JPEG round trip.
  const QString source = undoIndex_ == 1 ? picturePath_ : SnapshotPath(undoIndex_);
  const QString snapshot = SnapshotPath(undoIndex_);
  if (!QFileInfo(source).isFile() || !QFileInfo(snapshot).isFile()) {
    report(QString::fromUtf8("Der Zwischenstand „%1“ fehlt; der Schritt kann nicht rückgängig gemacht werden.")
               .arg(QFileInfo(snapshot).fileName()));
    return false;
  }
  // Loading replaces the view's pixels, so the record keeps the picture shown until then.
  const px::Bitmap shown = view_->Bitmap();
  QString error;
  // Either failure puts back the pixels shown before, ignoring an exception while doing so, so the
  // view and undoIndex_ stay in step.
  if (!loadInto(source, &error) || !CopyFileAtomic(snapshot, WorkingCopyPath(), &error)) {
    try {
      view_->SetBitmap(&shown);
    } catch (const std::exception&) {
    }
    report(error);
    return false;
  }
  // redoTop_ is left alone, so Redo can return to the undone step.
  --undoIndex_;
  currentSaved_ = true;
  notifyCommitted();
  if (hooks_.stateChanged) hooks_.stateChanged();
  return true;
}

// Example: undoIndex_ = 2 with redoTop_ = 4 loads snapshot 4 and becomes 3.
bool EditSession::Redo() {
  if (!view_ || stepOpen_ || undoIndex_ >= redoTop_) return false;
  const QString snapshot = SnapshotPath(undoIndex_ + 2);
  if (!QFileInfo(snapshot).isFile()) {
    report(QString::fromUtf8("Der Zwischenstand „%1“ fehlt; der Schritt kann nicht wiederhergestellt werden.")
               .arg(QFileInfo(snapshot).fileName()));
    return false;
  }
  // Loading replaces the view's pixels, so the record keeps the picture shown until then.
  const px::Bitmap shown = view_->Bitmap();
  QString error;
  if (!loadInto(snapshot, &error) || !CopyFileAtomic(snapshot, WorkingCopyPath(), &error)) {
    try {
      view_->SetBitmap(&shown);
    } catch (const std::exception&) {
    }
    report(error);
    return false;
  }
  ++undoIndex_;
  currentSaved_ = true;
  notifyCommitted();
  if (hooks_.stateChanged) hooks_.stateChanged();
  return true;
}

bool EditSession::SaveBack(QString* error) {
  if (!view_ || !view_->IsAllocated()) {
    if (error) *error = QString::fromUtf8("Es ist kein Bild geladen.");
    return false;
  }
  // SaveBackFormat chooses the format, bit depth and quality from the path, the format found on
  // Open and the bitmap's bit depth.
  const SaveFormat f = SaveBackFormat(picturePath_, originalFormat_, view_->Bitmap().bits);
  QByteArray bytes;
  int status = 0;
  try {
    status = EncodePicture(view_->Bitmap(), f.format, f.bits, f.qfactor, bytes);
  } catch (const std::exception&) {
    status = 0;
  }
  if (status != 1) {
    if (error)
      *error = QString::fromUtf8("Das Bild kann nicht im Format von „%1“ gespeichert werden (Code %2).")
                   .arg(QFileInfo(picturePath_).fileName())
                   .arg(status);
    return false;
  }
  // The permissions are read before the write and set again afterwards when non-zero.
  const QFileDevice::Permissions permissions = QFile::permissions(picturePath_);
  if (!WriteFileAtomic(picturePath_, bytes, error)) return false;
  if (permissions) QFile::setPermissions(picturePath_, permissions);
  return true;
}

bool EditSession::Discard() {
  if (!view_) return false;
  QString error;
  if (!loadInto(picturePath_, &error)) {
    report(error);
    return false;
  }
  // If snapshot 1 cannot be copied, the reloaded picture is encoded into the working copy instead;
  // the result is not checked.
  if (!CopyFileAtomic(SnapshotPath(1), WorkingCopyPath())) writeCurrent(false, nullptr);
  // The next BeginStep writes the reloaded picture as a snapshot again.
  currentSaved_ = false;
  return true;
}

void EditSession::Close() {
  // An open step is rolled back silently, since an empty reason is never reported.
  if (stepOpen_) rollback(QString());
  // An empty folder_ means Open never ran, so there is no folder to clear.
  if (!folder_.isEmpty()) removeSnapshotsFrom(0);
  undoIndex_ = redoTop_ = 0;
  currentSaved_ = deferred_ = false;
}

}  // namespace editor
