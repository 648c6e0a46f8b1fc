/*
 * TKvCabArchive maps the archive operations onto the cabinet backend, which works on the cabinet
 * file by name, never on the open stream. LoadArchive lists the cabinet into items, each
 * remembering its position in the listing as Index. Every extraction passes through a file in a
 * PrivateDir and is then copied to the target stream. An extraction run can first extract all
 * picked entries in one pass, so that the per-item calls only copy the files it left. SaveArchive
 * rebuilds the whole cabinet from disk files and temporary copies, replaces the old file
 * atomically, then lists it again.
 */
#include "KvCab.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "KvExtractTarget.h"
#include "KvUtils.h"

namespace kv {

namespace {

// A private folder that goes away with everything in it.
struct PrivateDir {
  std::string path;
  // Makes a fresh folder under the given one, or under /tmp when that is empty; mkdtemp replaces
  // the trailing XXXXXX, and a failure throws before path is set.
  explicit PrivateDir(const std::string& under) {
    std::string base = under.empty() ? std::string("/tmp") : under;
    std::string t = KvEnsureTrailingSlash(base) + "kvcabXXXXXX";
    if (!::mkdtemp(t.data())) throw EKvFileCreateError(t, errno);
    path = t;
  }
  // Uses the error_code overload so that removal never throws from a destructor, even while
  // another exception is unwinding.
  ~PrivateDir() {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
};

}  // namespace

TKvCabArchive::TKvCabArchive(const std::string& fileName, uint16_t mode)
    : TKvArchive(fileName, mode) {}

// Every operation that needs the library comes through here, so a build or test without a backend
// fails with EKvNoCabinetDll instead of dereferencing null.
KvCabBackend& TKvCabArchive::backend() {
  KvCabBackend* b = KvCabinetBackend();
  if (!b) throw EKvNoCabinetDll();
  return *b;
}

// Cabinets store folder separators as backslashes, so after the base rules "a/b.txt" becomes
// "a\b.txt".
std::string TKvCabArchive::FixName(const std::string& value) {
  std::string v = TKvArchive::FixName(value);
  for (char& c : v)
    if (c == '/') c = '\\';
  return v;
}

// A relative name is resolved against BaseDirectory for reading the data, while the stored name
// keeps the relative form given by the caller; a name starting with '/' or an empty BaseDirectory
// leaves the disk name unchanged.
TKvArchiveItem* TKvCabArchive::CreateItem(const std::string& fileName) {
  auto* item = new TKvCabItem();
  std::string full = fileName;
  if (!full.empty() && full[0] != '/' && !BaseDirectory().empty()) full = KvEnsureTrailingSlash(BaseDirectory()) + full;
  item->DiskFileName = full;
  item->SetFileName(FixName(fileName));
  return item;
}

void TKvCabArchive::LoadArchive() {
  KvCabBackend& b = backend();
  while (Count() > 0) items_->Delete(Count() - 1);
  // A zero-length file is a cabinet not written yet; asking the backend to list it would throw
  // EKvInvalidCabFile.
  if (Stream()->Size() == 0) {
    IsDirty = false;
    return;
  }
  std::vector<KvCabEntry> entries = b.List(ArchiveName());
  int i = 0;
  for (const auto& e : entries) {
    auto* item = new TKvCabItem();
    item->SetFileName(e.Name);
    item->DiskFileName = e.Name;
    item->SetUncompressedSize(e.Size);
    // The listing gives no per-entry packed size, so it stays 0.
    item->SetCompressedSize(0);
    item->SetExternalFileAttributes(e.Attributes);
    item->MTime = e.MTime;
    // An unknown time (-1) leaves the item's DOS date and time at their defaults.
    if (e.MTime >= 0) {
      uint16_t d, t;
      KvUnixToDos(e.MTime, d, t);
      item->SetLastModFileDate(d);
      item->SetLastModFileTime(t);
    }
    // Index is the listing position that ExtractOne and ExtractEach expect; items added later keep
    // -1 until the next load.
    item->Index = i++;
    items_->Add(item);
  }
  bool abort = false;
  // A single report at 100 once the whole listing is in place.
  DoArchiveProgress(100, abort);
  IsDirty = false;
}

// Returns false to decline the run without having extracted anything, and true once every matching
// item has gone through ExtractAt with the pass folder in place.
bool TKvCabArchive::extractRunInOnePass(const std::string& fileMask, const std::string& exclusionMask) {
  std::vector<int> indices;
  int64_t total = 0;
  for (int i = 0; i < Count(); ++i) {
    auto* item = static_cast<TKvCabItem*>(Items(i));
    if (!item->MatchesMaskList(fileMask) || item->MatchesMaskList(exclusionMask)) continue;
    // A picked item with a change to save is saved before its work, which lists the cabinet anew.
    if (item->Action != iaNone || item->Index < 0) return false;
    indices.push_back(item->Index);
    total += item->UncompressedSize();
  }
  // With fewer than two entries, a single pass saves nothing over ExtractOne.
  if (indices.size() < 2) return false;
  KvCabBackend& b = backend();
  PrivateDir dir(TempDirectory);
  // The picked entries wait in the temporary folder together: when they do not fit there,
  // each item goes alone.
  int64_t room = KvClusterFreeBytes(dir.path);
  // A negative room means the free space could not be measured, and the pass goes ahead.
  if (room >= 0 && total > room) return false;
  bool ok;
  try {
    // A throwing backend counts as a failed pass: the entries it managed to write are still served
    // from the folder.
    ok = b.ExtractEach(ArchiveName(), indices, dir.path);
  } catch (const std::exception&) {
    ok = false;
  }
  // Sets passFolder_ and passFailed_ for the item-by-item loop and clears the folder name on every
  // exit, also when an ExtractAt throws. It is declared after dir, so the name is cleared before
  // the folder is removed.
  struct Pass {
    TKvCabArchive& a;
    Pass(TKvCabArchive& x, const std::string& folder, bool failed) : a(x) {
      a.passFolder_ = folder;
      a.passFailed_ = failed;
    }
    ~Pass() { a.passFolder_.clear(); }
  } pass(*this, dir.path, !ok);
  // Each ExtractAt ends in ExtractItemToStreamAt, which takes the entry from the pass folder.
  eachItemOfRun(fileMask, exclusionMask, [this](int i) { ExtractAt(i, ""); });
  return true;
}

void TKvCabArchive::ExtractItemToStreamAt(int index, KvStream* stream) {
  if (index < 0 || index >= Count()) throw EKvException("Index out of range");
  auto* item = static_cast<TKvCabItem*>(Items(index));
  if (!passFolder_.empty()) {
    // The run's pass wrote the entry already; one it did not write failed with the pass.
    const std::string done = passFolder_ + "/" + std::to_string(item->Index);
    struct stat st;
    // The pass names each file by the entry's listing position, for example <folder>/7 for Index
    // 7.
    if (::stat(done.c_str(), &st) == 0) {
      {
        KvFileStream in(done, fmOpenRead);
        // A file whose length differs from the listed size, for example one cut short by a failed
        // pass, is treated as a copy error.
        if (in.Size() != item->UncompressedSize()) throw EKvFDICopyError();
        stream->CopyFrom(in, 0);
      }
      ::unlink(done.c_str());
      return;
    }
    // Without a file, a failed pass makes the entry an error. An entry missing from a pass that
    // succeeded falls through to extraction on its own.
    if (passFailed_) throw EKvFDICopyError();
  }
  KvCabBackend& b = backend();
  PrivateDir dir(TempDirectory);
  // The entry passes through the temporary folder whole: refused before a byte is written
  // when its declared size does not fit there.
  int64_t room = KvClusterFreeBytes(dir.path);
  // A negative room means the free space is unknown, and extraction is attempted anyway.
  if (room >= 0 && item->UncompressedSize() > room) throw EKvNoDiskSpace();
  std::string file = dir.path + "/entry.bin";
  b.ExtractOne(ArchiveName(), item->Index, file);
  KvFileStream in(file, fmOpenRead);
  // The backend may write fewer bytes than the listing promised; a length mismatch rejects the
  // entry before anything reaches the caller's stream.
  if (in.Size() != item->UncompressedSize()) throw EKvFDICopyError();
  stream->CopyFrom(in, 0);
}

void TKvCabArchive::ExtractItemAt(int index, const std::string& newName) {
  if (index < 0 || index >= Count()) throw EKvException("Index out of range");
  auto* item = static_cast<TKvCabItem*>(Items(index));
  std::string use = newName.empty() ? item->FileName() : newName;
  // The room is measured below BaseDirectory before anything is created there. KvExtractToSafeFile
  // receives the stored time and read-only bit and pulls the data through ExtractItemToStreamAt.
  int64_t room = KvFreeBytesBelow(BaseDirectory());
  if (room >= 0 && item->UncompressedSize() > room) throw EKvNoDiskSpace();
  KvExtractToSafeFile(this, use, item->MTime, item->ExternalFileAttributes() & faReadOnly,
                      [&](KvStream* out) { ExtractItemToStreamAt(index, out); });
}

void TKvCabArchive::TestItemAt(int index) {
  // Everything is read and counted, nothing kept.
  struct Sink : KvStream {
    int64_t n = 0;
    int64_t Read(void*, int64_t) override { return 0; }
    int64_t Write(const void*, int64_t c) override { return n += c, c; }
    int64_t Seek(int64_t, int) override { return n; }
  } sink;
  // A test is a full extraction into a sink that discards the data. The size check and backend
  // errors in ExtractItemToStreamAt are what report a bad entry.
  ExtractItemToStreamAt(index, &sink);
}

void TKvCabArchive::SaveArchive() {
  KvCabBackend& b = backend();
  // The library writes single cabinets only.
  if (SpanSizeLimit > 0) throw EKvSpanningNotSupported();
  PrivateDir dir(TempDirectory);
  std::vector<KvCabInput> inputs;
  int n = 0;
  for (int i = 0; i < Count(); ++i) {
    auto* item = static_cast<TKvCabItem*>(Items(i));
    // Deleted items are simply left out of the new cabinet.
    if (item->Action == iaDelete) continue;
    KvCabInput in;
    in.StoredName = item->FileName();
    in.MTime = item->MTime;
    switch (item->Action) {
      case iaAdd: case iaFreshen: case iaReplace: {
        in.DiskFile = item->DiskFileName;
        struct ::stat st;
        if (::stat(in.DiskFile.c_str(), &st) != 0) throw EKvFileNotFound();
        // Files taken from disk carry their current modification time, not the one stored on the
        // item.
        in.MTime = st.st_mtime;
        break;
      }
      default: {
        // Kept and stream items go through files of our own.
        in.DiskFile = dir.path + "/" + std::to_string(n++);
        KvFileStream out(in.DiskFile, fmCreate);
        if (item->Action == iaAddFromStream) {
          if (!item->Source) throw EKvException("nil stream");
          item->Source->Seek(0, soBeginning);
          out.CopyFrom(*item->Source, 0);
        } else {
          // Kept entries are extracted from the current cabinet, which must still be intact at
          // this point; that is why all inputs are gathered before anything is written.
          ExtractItemToStreamAt(i, &out);
        }
        break;
      }
    }
    inputs.push_back(in);
  }
  // Written beside the old cabinet and renamed over it: a failure leaves the old one whole.
  atomicfile::File file(ArchiveName(), atomicfile::kNamed);
  if (!file.Open()) throw EKvFCIFileOpenError();
  b.Write(file.TempPath(), inputs, CompressionType);
  // The archive stream is closed before the rename so the old file is not held open while it is
  // replaced.
  stream_.reset();
  const bool moved = file.Commit();
  // The stream is reopened whether or not the rename worked, so the object always has a readable
  // archive; only then is the failure reported.
  reopenStream(ArchiveName(), mkNumberedFiles, fmOpenRead | fmShareDenyNone);
  if (!moved) throw EKvFCIFileWriteError();
  // Relisting gives every item a fresh Index in the new cabinet's order and resets the pending
  // actions.
  LoadArchive();
}

}  // namespace kv
