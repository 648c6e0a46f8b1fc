/*
 * Works out what kind of archive a file holds and drives one open archive through the browser
 * classes. TAR is recognised by its header checksum or GNU magic. Gzip is recognised by its fixed
 * header, after which the first 512 inflated bytes are checked for a TAR; cabinets are recognised
 * by a four-byte tag and ZIP through VerifyZip, with DetectArchiveType choosing the check from the
 * extension or an assumed kind. The browser owns the archive, copies its settings and handlers
 * into it in InitArchive, and forwards the archive's events with itself as sender. SetFileName
 * saves and closes the open archive before opening the next.
 */
#include "KvUnZipper.h"

#include "KvGzip.h"
#include "KvTar.h"

#include <limits.h>
#include <unistd.h>

#include <cstring>
#include <exception>

#include "KvInflate.h"
#include "KvUnzip.h"

namespace kv {

// ---- detection ----

int VerifyTar(KvStream& stream) {
  // The caller's position is restored at the end, so detection can run on a stream already in use;
  // the header is always read from offset 0.
  int64_t pos = stream.Position();
  uint8_t h[512];
  stream.Seek(0, soBeginning);
  int kind = 0;
  // A zero first byte is an empty name and is not taken as a header, so an all-zero end block is
  // refused.
  if (stream.Read(h, 512) == 512 && h[0] != 0) {
    // The checksum counts the whole header with its own field as spaces.
    uint32_t sum = 0;
    // Bytes 148..155 count as eight spaces, 256 in all; e.g. if the other bytes sum to 5000, the
    // field must hold octal 12210 (5256).
    for (int i = 0; i < 512; ++i) sum += (i >= 148 && i < 156) ? 32u : h[i];
    uint32_t stored = 0;
    bool digits = false;
    // Leading spaces and NULs are skipped, a space or NUL after the digits ends the field, and any
    // other byte makes it unreadable so only the magic can still accept the block.
    for (int i = 148; i < 156; ++i) {
      if (h[i] >= '0' && h[i] <= '7') {
        stored = stored * 8 + uint32_t(h[i] - '0');
        digits = true;
      } else if (h[i] == ' ' || h[i] == 0) {
        if (digits) break;
      } else {
        digits = false;
        break;
      }
    }
    if ((digits && stored == sum) || KvTarKnownMagic(h)) kind = akTar;
  }
  stream.Seek(pos, soBeginning);
  return kind;
}

// Answers akGzip for a gzip header with method 8, raised to akGzippedTar when the first inflated
// block passes VerifyTar; an exception while walking the optional fields or inflating leaves
// akGzip.
int VerifyGzip(KvStream& stream) {
  int64_t pos = stream.Position();
  int kind = 0;
  uint8_t h[10];
  stream.Seek(0, soBeginning);
  if (stream.Read(h, 10) == 10 && h[0] == 0x1F && h[1] == 0x8B && h[2] == 8) {
    kind = akGzip;
    try {
      int flags = h[3];
      // Flag 4: an extra field, skipped by its two-byte little-endian length; bytes 0x06 0x01 skip
      // 262 bytes.
      if (flags & 4) {
        uint8_t x[2];
        stream.ReadBuffer(x, 2);
        stream.Seek(x[0] | (x[1] << 8), soCurrent);
      }
      // Flags 8 and 16 mark a zero-terminated name and comment, each read byte by byte for at most
      // 65536 bytes.
      for (int bit : {8, 16}) {
        if (!(flags & bit)) continue;
        uint8_t c = 1;
        for (int n = 0; c && n < 65536; ++n) stream.ReadBuffer(&c, 1);
      }
      // Flag 2: a two-byte header CRC, skipped unchecked.
      if (flags & 2) stream.Seek(2, soCurrent);
      // Is the start of the member a TAR header?
      KvMemoryStream first;
      TKvDeflateHelper hlp;
      hlp.StopAfterSize = 512;
      Inflate(&stream, &first, &hlp);
      first.SetPosition(0);
      // Fewer than 512 inflated bytes cannot hold a TAR header, so such a member stays plain gzip.
      if (first.Size() >= 512 && VerifyTar(first) == akTar) kind = akGzippedTar;
    } catch (const std::exception&) {
    }
  }
  stream.Seek(pos, soBeginning);
  return kind;
}

// A file that cannot be opened is unrecognized rather than an error.
int KvCheckCabinet(const std::string& fileName) {
  try {
    KvFileStream f(fileName, fmOpenRead | fmShareDenyNone);
    uint8_t h[4];
    if (f.Read(h, 4) == 4 && std::memcmp(h, "MSCF", 4) == 0) return akCab;
  } catch (const std::exception&) {
  }
  return akUnrecognized;
}

TKvArchiveKind DetectArchiveType(const std::string& fileName, TKvArchiveKind assumed) {
  // The extension runs from the last dot of the name part, dot included and uppercased: "a.tar.gz"
  // gives ".GZ", a name without a dot gives none.
  std::string ext = KvUpper(KvExtractFileName(fileName));
  size_t dot = ext.find_last_of('.');
  ext = dot == std::string::npos ? std::string() : ext.substr(dot);
  int64_t size = KvSizeOfFile(fileName);
  bool exists = KvFileExists(fileName);
  // Answers the kind the check found, which can differ from the one asked (a ".GZ" may be
  // akGzippedTar), and 0 on any failure to open or read.
  auto test = [&](int kind) -> int {
    if (kind == akCab) return KvCheckCabinet(fileName);
    try {
      KvFileStream f(fileName, fmOpenRead | fmShareDenyNone);
      switch (kind) {
        case akZip: return VerifyZip(f);
        case akSelfExtractingZip: return VerifySelfExtracting(f);
        case akTar: return VerifyTar(f);
        case akGzip: case akGzippedTar: return VerifyGzip(f);
        default: return 0;
      }
    } catch (const std::exception&) {
      return 0;
    }
  };
  if (assumed == akUnrecognized) {
    // An existing, non-empty file is judged by content, the extension only choosing the check;
    // ".TGZ" runs the gzip check and gives akGzip when no TAR is inside.
    if (exists && size != 0) {
      if (ext == ".EXE") return TKvArchiveKind(test(akSelfExtractingZip));
      if (ext == ".ZIP") return TKvArchiveKind(test(akZip));
      if (ext == ".TAR") return TKvArchiveKind(test(akTar));
      if (ext == ".GZ" || ext == ".TGZ") return TKvArchiveKind(test(akGzip));
      if (ext == ".CAB") return TKvArchiveKind(test(akCab));
      return akUnrecognized;
    }
    // A missing or empty file is an archive still to be made, so the extension alone decides;
    // ".EXE" gives no kind here.
    if (ext == ".ZIP") return akZip;
    if (ext == ".TAR") return akTar;
    if (ext == ".GZ") return akGzip;
    if (ext == ".TGZ") return akGzippedTar;
    if (ext == ".CAB") return akCab;
    return akUnrecognized;
  }
  // A missing file takes the assumed kind unchecked; an existing one, even empty, must pass that
  // kind's check, and akSpannedZip comes back unrecognized.
  if (!exists) return assumed;
  switch (assumed) {
    case akZip: case akSelfExtractingZip: case akTar: case akGzip: case akGzippedTar: case akCab:
      return TKvArchiveKind(test(assumed));
    default: return akUnrecognized;
  }
}

// ---- browser ----

TKvBaseBrowser::~TKvBaseBrowser() = default;

void TKvBaseBrowser::ResetBothMeters() {
  if (ArchiveProgressMeter) ArchiveProgressMeter->Reset();
  if (ItemProgressMeter) ItemProgressMeter->Reset();
}

// abort starts false each call, so a handler that leaves it alone lets the work go on.
void TKvBaseBrowser::DoArchiveItemProgress(TKvArchiveItem* item, uint8_t progress, bool& abort) {
  abort = false;
  if (ItemProgressMeter) ItemProgressMeter->DoProgress(progress);
  if (OnArchiveItemProgress) OnArchiveItemProgress(this, item, progress, abort);
}

void TKvBaseBrowser::DoArchiveProgress(uint8_t progress, bool& abort) {
  abort = false;
  if (ArchiveProgressMeter) ArchiveProgressMeter->DoProgress(progress);
  if (OnArchiveProgress) OnArchiveProgress(this, progress, abort);
}

void TKvBaseBrowser::DoChange() {
  if (OnChange) OnChange(this);
}

// Items are processed unless the handler refuses; the item meter is reset so each item starts from
// zero.
void TKvBaseBrowser::DoConfirmProcessItem(TKvArchiveItem* item, TKvProcessType pt, bool& confirm) {
  confirm = true;
  if (ItemProgressMeter) ItemProgressMeter->Reset();
  if (OnConfirmProcessItem) OnConfirmProcessItem(this, item, pt, confirm);
}

void TKvBaseBrowser::DoLoad() {
  if (OnLoad) OnLoad(this);
}

void TKvBaseBrowser::DoProcessItemFailure(TKvArchiveItem* item, TKvProcessType pt, TKvErrorClass ec, int code) {
  if (OnProcessItemFailure) OnProcessItemFailure(this, item, pt, ec, code);
}

// The handler is kept even without an archive and installed again by InitArchive on the next one.
void TKvBaseBrowser::SetOnRequestImage(TKvRequestImageEvent value) {
  onRequestImage_ = std::move(value);
  if (!archive_) return;
  if (onRequestImage_)
    archive_->OnRequestImage = [this](TKvArchive*, int n, std::string& name, bool& abort) {
      onRequestImage_(this, n, name, abort);
    };
  else
    archive_->OnRequestImage = nullptr;
}

void TKvBaseBrowser::Notification(TKvMeterLink* component) {
  if (component == ItemProgressMeter) ItemProgressMeter = nullptr;
  if (component == ArchiveProgressMeter) ArchiveProgressMeter = nullptr;
}

// The archive may change the value; baseDir_ keeps what it reports back.
void TKvBaseBrowser::SetBaseDirectory(const std::string& value) {
  if (!archive_) {
    baseDir_ = value;
    return;
  }
  archive_->SetBaseDirectory(value);
  baseDir_ = archive_->BaseDirectory();
}

void TKvBaseBrowser::SetLogFile(const std::string& value) {
  logFile_ = value;
  if (archive_) archive_->SetLogFile(value);
  SetLogging(!value.empty());
}

void TKvBaseBrowser::SetLogging(bool value) {
  logging_ = value;
  if (archive_) archive_->SetLogging(value);
}

void TKvBaseBrowser::SetTempDirectory(const std::string& value) {
  tempDir_ = value;
  if (archive_) archive_->TempDirectory = value;
}

// Copies the browser's settings into a new archive and routes its events to the Do* methods; later
// changes reach it only through the setters.
void TKvBaseBrowser::InitArchive() {
  ResetBothMeters();
  if (!archive_) return;
  archive_->SpanSizeLimit = SpanSizeLimit;
  archive_->SetLogFile(logFile_);
  archive_->SetLogging(logging_);
  archive_->TempDirectory = tempDir_;
  if (!baseDir_.empty()) SetBaseDirectory(baseDir_);
  archive_->OnArchiveItemProgress = [this](TKvArchive*, TKvArchiveItem* it, int p, bool& abort) {
    DoArchiveItemProgress(it, uint8_t(p), abort);
  };
  archive_->OnArchiveProgress = [this](TKvArchive*, int p, bool& abort) { DoArchiveProgress(uint8_t(p), abort); };
  archive_->OnConfirmProcessItem = [this](TKvArchive*, TKvArchiveItem* it, TKvProcessType pt, bool& c) {
    DoConfirmProcessItem(it, pt, c);
  };
  archive_->OnLoad = [this](TKvArchive*) { DoLoad(); };
  archive_->OnProcessItemFailure = [this](TKvArchive*, TKvArchiveItem* it, TKvProcessType pt, TKvErrorClass ec,
                                          int code) { DoProcessItemFailure(it, pt, ec, code); };
  SetOnRequestImage(onRequestImage_);
}

// ---- ZIP browser ----

void TKvCustomZipBrowser::SetFileName(const std::string& value) {
  // fileName_ takes the new name first, so it holds it even when opening fails below.
  fileName_ = value;
  if (archive_) {
    // The archive open now is closed whatever happens; when its changes cannot be written the
    // caller hears why, and nothing else is opened in its place.
    std::exception_ptr notSaved;
    try {
      archive_->Save();
    } catch (...) {
      notSaved = std::current_exception();
    }
    archive_.reset();
    // On a failed save the name is cleared and listeners hear the change before the error goes on.
    if (notSaved) {
      fileName_.clear();
      DoChange();
      std::rethrow_exception(notSaved);
    }
  }
  // An empty name or one naming no file leaves the browser without an archive, which is no error.
  if (!value.empty() && KvFileExists(value)) {
    std::string path = value;
    // Relative names are made absolute against the current directory; when getcwd fails the name
    // stays relative.
    if (path[0] != '/') {
      char cwd[PATH_MAX];
      if (::getcwd(cwd, sizeof cwd)) path = std::string(cwd) + "/" + path;
    }
    TKvArchiveKind k = UseStoredKind ? kind_ : DetectArchiveType(path, akUnrecognized);
    switch (k) {
      case akZip: case akSpannedZip: case akSelfExtractingZip: {
        archive_ = std::make_unique<TKvZipArchive>(path, uint16_t(fmOpenRead | fmShareDenyNone));
        InitArchive();
        break;
      }
      case akTar:
        archive_ = std::make_unique<TKvTarArchive>(path, uint16_t(fmOpenRead | fmShareDenyNone));
        InitArchive();
        break;
      case akGzip: case akGzippedTar: {
        auto g = std::make_unique<TKvGzipArchive>(path, uint16_t(fmOpenRead | fmShareDenyNone));
        // The gzip archive learns whether a TAR was found, and TarAutoHandle decides whether its
        // entries are shown.
        g->IsGzippedTar = k == akGzippedTar;
        g->SetPresentAsTar(TarAutoHandle);
        archive_ = std::move(g);
        InitArchive();
        break;
      }
      default:
        // Cabinets are recognised but not opened here.
        throw EKvUnhandledType();
    }
    // A failed load drops the archive, so Count() is 0 after the throw and kind_ keeps its old
    // value.
    try {
      archive_->Load();
    } catch (...) {
      archive_.reset();
      throw;
    }
    kind_ = k;
  }
  DoChange();
}

void TKvCustomZipBrowser::InitArchive() {
  TKvBaseBrowser::InitArchive();
  // Password, prompt and disk handlers apply only to ZIP archives.
  if (TKvZipArchive* z = ZipArchive()) {
    z->Password = password_;
    z->OnPrompt = onPrompt_;
    if (onRequestLastDisk_)
      z->OnRequestLastDisk = [this](bool& abort) { onRequestLastDisk_(this, abort); };
    if (onRequestNthDisk_)
      z->OnRequestNthDisk = [this](int n, bool& abort) { onRequestNthDisk_(this, uint8_t(n), abort); };
  }
}

TKvArchiveItem* TKvCustomZipBrowser::GetItem(int index) const {
  if (!archive_) throw EKvNoArchive();
  return archive_->Items(index);
}

void TKvCustomZipBrowser::SetPassword(const std::string& value) {
  password_ = value;
  if (TKvZipArchive* z = ZipArchive()) z->Password = value;
}

// Reruns InitArchive so the open ZIP archive gets the handler at once.
void TKvCustomZipBrowser::SetOnRequestLastDisk(TKvRequestDiskEvent value) {
  onRequestLastDisk_ = std::move(value);
  if (ZipArchive()) InitArchive();
}

void TKvCustomZipBrowser::SetOnPrompt(std::function<bool(const std::string&, const std::string&)> value) {
  onPrompt_ = std::move(value);
  if (TKvZipArchive* z = ZipArchive()) z->OnPrompt = onPrompt_;
}

void TKvCustomZipBrowser::SetOnRequestNthDisk(TKvRequestNthDiskEvent value) {
  onRequestNthDisk_ = std::move(value);
  if (ZipArchive()) InitArchive();
}

// ---- unzipper ----

void TKvCustomUnZipper::InitArchive() {
  TKvCustomZipBrowser::InitArchive();
  if (!archive_) return;
  // Every kind extracts with the caller's options and asks before replacing a file.
  archive_->ExtractOptions = extractOptions_;
  archive_->OnConfirmOverwrite = [this](std::string& name, bool& confirm) { DoConfirmOverwrite(name, confirm); };
  TKvZipArchive* z = ZipArchive();
  if (!z) return;
  z->PasswordRetries = retries_;
  z->OnNeedPassword = [this](std::string& pw) { DoNeedPassword(pw); };
  KvConnectUnzipProcs(z);
}

void TKvCustomUnZipper::DoConfirmOverwrite(std::string& name, bool& confirm) {
  confirm = true;
  if (OnConfirmOverwrite) OnConfirmOverwrite(name, confirm);
}

// Without a handler newPassword is left as it came; otherwise the answer is kept in password_,
// even when empty.
void TKvCustomUnZipper::DoNeedPassword(std::string& newPassword) {
  if (!OnNeedPassword) return;
  OnNeedPassword(this, newPassword);
  password_ = newPassword;
}

void TKvCustomUnZipper::ExtractFiles(const std::string& fileMask) {
  if (!archive_) throw EKvNoArchive();
  archive_->ExtractFiles(fileMask);
}

void TKvCustomUnZipper::TestFiles(const std::string& fileMask) {
  if (!archive_) throw EKvNoArchive();
  archive_->TestFiles(fileMask);
}

void TKvCustomUnZipper::SetExtractOptions(uint8_t value) {
  extractOptions_ = value;
  if (archive_) archive_->ExtractOptions = value;
}

void TKvCustomUnZipper::SetPasswordRetries(uint8_t value) {
  retries_ = value;
  if (TKvZipArchive* z = ZipArchive()) z->PasswordRetries = value;
}

}  // namespace kv
