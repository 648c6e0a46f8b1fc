/*
 * Presents a set of archive parts as one stream whose current part lives in file_, replaced
 * through openCurrent whenever the stream moves to another part. Writes that overflow a part's
 * size limit or its medium's free space continue in a new part from NextPart. Reads that reach a
 * part's end, and seeks before a part's start or past its end, open the neighbouring part. Every
 * part change asks OnRequestImage, which may change the name or abort. part_ starts at 0, so the
 * first NextPart opens part 1.
 */
#include "KvSpanStream.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "KvErrors.h"
#include "KvUtils.h"
#include "Rounding.h"

namespace kv {

TKvSpanStream::TKvSpanStream(const std::string& fileName, int64_t partSizeLimit, int mediaKind, uint16_t mode,
                             bool keepFile)
    : kind_(mediaKind), limit_(partSizeLimit), name_(fileName), baseName_(fileName), openMode_(mode) {
  // Only the low two bits carry the access, so fmOpenWrite and fmOpenReadWrite also select writing
  // (mode_ 1); fmCreate is tested on its own first.
  mode_ = (mode == fmCreate || (mode & 3) != fmOpenRead) ? 1 : 0;
  if (KvPathKind(fileName) != 2) throw EKvException("Full Path Required");
  bool ok = mediumOk(fileName);
  if (mode_ == 1 && !ok) throw EKvException("Invalid Media");
  if (keepFile && mode == fmCreate) file_ = std::make_unique<KvMemoryStream>();
  else openCurrent(mode);
}

void TKvSpanStream::openCurrent(uint16_t mode) {
  // The old part is closed before the new one opens; if the open throws, file_ stays empty and
  // Read, Write and Seek return 0.
  file_.reset();
  file_ = std::make_unique<KvFileStream>(name_, mode);
}

bool TKvSpanStream::mediumOk(const std::string& name) {
  if (name.empty()) return false;
  int64_t f = KvFreeBytesAt(name);
  // A result below -1 counts as 2147483647 free bytes, and every result is capped there; -1 stays
  // -1, which fails the check below unless the file does not exist yet.
  if (f < -1) f = 2147483647;
  free_ = std::min<int64_t>(f, 2147483647);
  return free_ >= 0 || !KvFileExists(name);
}

int64_t TKvSpanStream::bytesLeft() {
  const int64_t f = KvFreeBytesAt(name_);
  // With a limit, the room is the limit less what this part holds: limit 1000 with 600 written
  // gives 400.
  if (kind_ == mkNumberedFiles) return limit_ > 0 ? limit_ - writtenInPart_ : f;
  // Otherwise the room is the smaller of the limit and the free bytes, less the part's bytes only
  // when a limit is set: limit 1000, 600 written and 5000 free gives 400.
  return std::min<int64_t>(limit_ > 0 ? limit_ : 2147483647, f) - (limit_ > 0 ? writtenInPart_ : 0);
}

std::string TKvSpanStream::numberedName(int n) const {
  if (n >= 100 || n < 1) return std::string();  // a hundredth part would overwrite the first
  std::string s = baseName_;
  KvSpanPartName(s, n);
  size_t dot = s.find_last_of('.');
  // The extension is rebuilt as ".z" plus the last two characters of the name that KvSpanPartName
  // produced.
  if (dot != std::string::npos) s = s.substr(0, dot) + ".z" + s.substr(s.size() - 2);
  return s;
}

bool TKvSpanStream::requestImage(int number, std::string& name) {
  bool abort = false;
  // An abort also sets Cancelled, which OpenFirstPart turns into EKvUserAbort.
  OnRequestImage(number, name, abort);
  if (abort) Cancelled = true;
  return !abort;
}

bool TKvSpanStream::NextPart() {
  // The current part is closed before asking, so after a false return file_ is empty.
  file_.reset();
  if (!OnRequestImage) return false;
  int next = part_ + 1;
  std::string candidate = kind_ == mkRemovableDisks ? name_ : numberedName(next);
  for (;;) {
    std::string nm = candidate;
    // Image numbers are part+1 for removable disks and the part number itself for numbered files.
    if (!requestImage(imageNumberFor(next), nm)) return false;
    // An empty name fails mediumOk and ends the loop below; any other rejected name asks the
    // handler again with the same suggestion.
    if (mediumOk(nm)) {
      name_ = nm;
      part_ = next;
      writtenInPart_ = 0;
      // In writing mode a temporary stream first creates or truncates the part and closes at the
      // end of this block; the part is then reopened read-write.
      if (mode_ == 1) {
        KvFileStream create(name_, fmCreate);
      }
      openCurrent(mode_ == 1 ? uint16_t(fmOpenReadWrite) : openMode_);
      return true;
    }
    if (nm.empty()) return false;
  }
}

void TKvSpanStream::OpenFirstPart() {
  file_.reset();
  for (;;) {
    try {
      // A false return without a cancel, such as an emptied name, asks again; a cancel or a
      // missing handler ends the loop with EKvUserAbort.
      if (NextPart()) break;
    } catch (const EKvFileOpenError&) {
      // An accepted part that is not there is named, not reported as a failed open.
      if (mode_ == 0 && !KvFileExists(name_)) throw EKvException("Cannot open spanned file: " + name_);
      throw;
    }
    if (Cancelled || !OnRequestImage) throw EKvUserAbort();
  }
  if (mode_ == 0 && !KvFileExists(name_)) throw EKvException("Cannot open spanned file: " + name_);
}

void TKvSpanStream::OpenPart(const std::string& name, int partNumber) {
  name_ = name;
  part_ = partNumber;
  // Unlike NextPart, no handler is asked and writtenInPart_ is kept.
  openCurrent(openMode_);
}

int64_t TKvSpanStream::Write(const void* buffer, int64_t count) {
  // A return of 0 makes WriteBuffer raise its write error.
  if (mode_ != 1 || !file_) return 0;
  auto* p = static_cast<const uint8_t*>(buffer);
  int64_t written = 0;
  if (kind_ == mkNumberedFiles && limit_ <= 0) {
    written = file_->Write(p, count);
  } else {
    int64_t left = bytesLeft();
    if (count <= left || !Spanned) {
      written = file_->Write(p, count);
      writtenInPart_ += written;
    } else {
      std::vector<uint8_t> copy(p, p + count);
      // left is negative when the free space is below writtenInPart_; then nothing goes into the
      // current part.
      int64_t n = std::max<int64_t>(0, left);
      if (n) file_->WriteBuffer(copy.data(), n);
      writtenInPart_ += n;
      written = n;
      // Example: count 1000 and left 300 keeps 300 here, then new parts take 500 and 200 by their
      // room. If NextPart fails, the shorter count is returned. room is at least 1, so each pass
      // moves on.
      while (written < count) {
        if (!NextPart()) break;
        int64_t room = std::max<int64_t>(1, bytesLeft());
        int64_t m = std::min(count - written, room);
        file_->WriteBuffer(copy.data() + written, m);
        writtenInPart_ += m;
        written += m;
      }
    }
  }
  writtenTotal_ += written;
  if (OnProgress) {
    bool abort = false;
    // An abort returns 0 although the bytes were written and are counted in writtenTotal_.
    OnProgress(kalvora::PercentDone(writtenTotal_, ExpectedTotal), abort);
    if (abort) return 0;
  }
  return written;
}

int64_t TKvSpanStream::Read(void* buffer, int64_t count) {
  if (!file_) return 0;
  if (PassThrough || !Spanned) return file_->Read(buffer, count);
  auto* p = static_cast<uint8_t*>(buffer);
  int64_t done = 0;
  while (done < count) {
    int64_t n = file_->Read(p + done, count - done);
    if (n > 0) {
      done += n;
      continue;
    }
    if (!OnRequestImage || IgnoreMediaRequests) break;
    int next = part_ + 1;
    std::string nm = kind_ == mkRemovableDisks ? name_ : numberedName(next);
    bool abort = false;
    OnRequestImage(imageNumberFor(next), nm, abort);
    if (abort) throw EKvUserAbort();
    // The stream switches only to an existing file; part_ and name_ change only after these
    // checks.
    if (nm.empty() || !KvFileExists(nm)) throw EKvFileNotFound();
    file_.reset();
    part_ = next;
    name_ = nm;
    SwitchedWhileReading = true;
    openCurrent(openMode_);
  }
  return done;
}

int64_t TKvSpanStream::Seek(int64_t offset, int origin) {
  if (!file_) return 0;
  if (mode_ == 1) return file_->Seek(offset, origin);
  int64_t size = file_->Size(), cur = file_->Position();
  int64_t target = origin == soCurrent ? cur + offset : origin == soEnd ? size + offset : offset;
  // Here only a negative target is clamped, to 0; a target past the end is passed on unchanged.
  if (PassThrough || !Spanned || IgnoreMediaRequests || !OnRequestImage) {
    return file_->Seek(std::clamp<int64_t>(target, 0, std::max<int64_t>(size, target < 0 ? 0 : target)), soBeginning);
  }
  if (target < 0) {
    int prev = part_ - 1;
    if (prev < 0) return file_->Seek(0, soBeginning);
    std::string nm = kind_ == mkRemovableDisks ? name_ : (prev == 0 ? baseName_ : numberedName(prev));
    bool abort = false;
    OnRequestImage(imageNumberFor(prev), nm, abort);
    if (abort) throw EKvUserAbort();
    if (nm.empty() || !KvFileExists(nm)) throw EKvFileNotFound();
    part_ = prev;
    name_ = nm;
    openCurrent(openMode_);
    // The negative rest counts back from the previous part's end: -100 in a 5000-byte part seeks
    // to 4900, and a deeper target recurses again.
    return Seek(file_->Size() + target, soBeginning);
  }
  if (target > size) {
    int next = part_ + 1;  // forward: the next part, not the previous one
    std::string nm = kind_ == mkRemovableDisks ? name_ : numberedName(next);
    bool abort = false;
    OnRequestImage(imageNumberFor(next), nm, abort);
    if (abort) throw EKvUserAbort();
    if (nm.empty() || !KvFileExists(nm)) throw EKvFileNotFound();
    part_ = next;
    name_ = nm;
    openCurrent(openMode_);
    // The excess counts from the next part's start: size 1000 and target 1500 seek to 500 there,
    // recursing if that part is shorter.
    return Seek(target - size, soBeginning);
  }
  return file_->Seek(target, soBeginning);
}

int64_t TKvSpanStream::Size() { return file_ ? file_->Size() : 0; }

void TKvSpanStream::SetSize(int64_t size) {
  if (!file_) return;
  if (size == 0) {
    file_->SetSize(0);
    return;
  }
  const int64_t f = KvFreeBytesAt(name_);
  // Growth is capped at the free bytes: a 4000-byte file with 3000 free, asked for 10000, becomes
  // 7000. A negative free count adds nothing.
  int64_t cap = file_->Size() + std::max<int64_t>(0, f);
  file_->SetSize(std::min(size, cap));
}

}  // namespace kv
