/*
 * Declares the archive kinds, the detection functions and the browser classes. TKvBaseBrowser owns
 * one archive and keeps its own copies of the archive's settings, so settings made before a file
 * is opened carry over; InitArchive pushes them into each new archive. TKvCustomZipBrowser opens
 * archives by file name and adds ZIP passwords and disk questions, and TKvCustomUnZipper adds
 * extraction and testing over a file mask.
 */
#pragma once
// Archive type detection and the components the program uses: the browser family
// that owns one open archive and the unzipper that extracts from it.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "KvZip.h"

namespace kv {

// The detection functions answer these values as int; 0 is akUnrecognized, so a failed check reads
// as no kind.
enum TKvArchiveKind : uint8_t {
  akUnrecognized,
  akZip,
  akSpannedZip,
  akSelfExtractingZip,
  akTar,
  akGzip,
  akGzippedTar,
  akCab,
};

int VerifyTar(KvStream& stream);
int VerifyGzip(KvStream& stream);
int KvCheckCabinet(const std::string& fileName);
TKvArchiveKind DetectArchiveType(const std::string& fileName, TKvArchiveKind assumedKind);

// A progress display the browser drives: Reset when a run or an item starts, DoProgress with a
// percentage.
class TKvMeterLink : public TKvBaseComponent {
 public:
  virtual void DoProgress(uint8_t progress) = 0;
  virtual void Reset() = 0;
};

class TKvBaseBrowser;
using TKvArchiveEvent = std::function<void(TKvBaseBrowser*)>;
using TKvArchiveProgressEvent = std::function<void(TKvBaseBrowser*, uint8_t, bool&)>;
using TKvArchiveItemProgressEvent = std::function<void(TKvBaseBrowser*, TKvArchiveItem*, uint8_t, bool&)>;
using TKvArchiveItemConfirmEvent = std::function<void(TKvBaseBrowser*, TKvArchiveItem*, TKvProcessType, bool&)>;
using TKvArchiveItemFailureEvent =
    std::function<void(TKvBaseBrowser*, TKvArchiveItem*, TKvProcessType, TKvErrorClass, int)>;
using TKvConfirmOverwriteEvent = std::function<void(std::string&, bool&)>;
using TKvNeedPasswordEvent = std::function<void(TKvBaseBrowser*, std::string&)>;
using TKvRequestDiskEvent = std::function<void(TKvBaseBrowser*, bool&)>;
using TKvRequestNthDiskEvent = std::function<void(TKvBaseBrowser*, uint8_t, bool&)>;
using TKvRequestImageEvent = std::function<void(TKvBaseBrowser*, int, std::string&, bool&)>;

class TKvBaseBrowser : public TKvBaseComponent {
 public:
  TKvBaseBrowser() = default;
  ~TKvBaseBrowser() override;

  virtual void ResetBothMeters();
  virtual void DoArchiveItemProgress(TKvArchiveItem* item, uint8_t progress, bool& abort);
  virtual void DoArchiveProgress(uint8_t progress, bool& abort);
  virtual void DoChange();
  virtual void DoConfirmProcessItem(TKvArchiveItem* item, TKvProcessType pt, bool& confirm);
  virtual void DoLoad();
  virtual void DoProcessItemFailure(TKvArchiveItem* item, TKvProcessType pt, TKvErrorClass ec, int code);
  virtual void SetOnRequestImage(TKvRequestImageEvent value);
  virtual void InitArchive();
  virtual void SetFileName(const std::string& value) = 0;
  void Loaded() { DoChange(); }
  void Notification(TKvMeterLink* component);  // the component goes away

  TKvArchive* Archive() const { return archive_.get(); }
  int Count() const { return archive_ ? archive_->Count() : 0; }
  const std::string& FileName() const { return fileName_; }
  const std::string& BaseDirectory() const { return baseDir_; }
  void SetBaseDirectory(const std::string& value);
  const std::string& LogFile() const { return logFile_; }
  void SetLogFile(const std::string& value);
  bool Logging() const { return logging_; }
  void SetLogging(bool value);
  const std::string& TempDirectory() const { return tempDir_; }
  void SetTempDirectory(const std::string& value);
  TKvArchiveKind ArchiveKind() const { return kind_; }

  // Copied into the archive only by InitArchive, so a change reaches the next archive opened, not
  // the open one.
  int64_t SpanSizeLimit = 0;
  // Not owned; Notification clears them when the meter goes away.
  TKvMeterLink* ItemProgressMeter = nullptr;
  TKvMeterLink* ArchiveProgressMeter = nullptr;
  TKvArchiveProgressEvent OnArchiveProgress;
  TKvArchiveItemProgressEvent OnArchiveItemProgress;
  TKvArchiveEvent OnChange;
  TKvArchiveItemConfirmEvent OnConfirmProcessItem;
  TKvArchiveEvent OnLoad;
  TKvArchiveItemFailureEvent OnProcessItemFailure;
  // When true, SetFileName opens the file as the kind opened last instead of detecting it.
  bool UseStoredKind = false;

 protected:
  // Owned; null while no archive is open, which GetItem, ExtractFiles and TestFiles answer with
  // EKvNoArchive.
  std::unique_ptr<TKvArchive> archive_;
  std::string baseDir_, fileName_, logFile_, tempDir_;
  bool logging_ = false;
  TKvRequestImageEvent onRequestImage_;
  // The kind of the archive opened last, set only after a successful load.
  TKvArchiveKind kind_ = akUnrecognized;
};

class TKvCustomZipBrowser : public TKvBaseBrowser {
 public:
  // Closes the archive open now, writing its changes, and opens the one named (none for "").
  // Throws when the changes cannot be written (the archive is closed all the same and
  // nothing is opened) or when the named file cannot be read as an archive.
  void SetFileName(const std::string& value) override;
  void InitArchive() override;
  TKvArchiveItem* GetItem(int index) const;
  // Null for TAR and gzip archives, so the ZIP-only settings are skipped for them.
  TKvZipArchive* ZipArchive() const { return dynamic_cast<TKvZipArchive*>(archive_.get()); }
  const std::string& Password() const { return password_; }
  void SetPassword(const std::string& value);
  void SetOnRequestLastDisk(TKvRequestDiskEvent value);
  void SetOnRequestNthDisk(TKvRequestNthDiskEvent value);
  // Disk and part questions without a handler of their own (text, caption; true is OK);
  // KvAskThroughPrompter connects the program's prompter here.
  void SetOnPrompt(std::function<bool(const std::string&, const std::string&)> value);
  // Passed to each gzip archive opened, where SetPresentAsTar decides whether the TAR inside is
  // shown as entries.
  bool TarAutoHandle = false;
 protected:
  std::string password_;
  TKvRequestDiskEvent onRequestLastDisk_;
  TKvRequestNthDiskEvent onRequestNthDisk_;
  std::function<bool(const std::string&, const std::string&)> onPrompt_;
};

class TKvCustomUnZipper : public TKvCustomZipBrowser {
 public:
  TKvCustomUnZipper() = default;
  void InitArchive() override;
  virtual void DoConfirmOverwrite(std::string& name, bool& confirm);
  virtual void DoNeedPassword(std::string& newPassword);
  void ExtractFiles(const std::string& fileMask);
  void TestFiles(const std::string& fileMask);
  uint8_t ExtractOptions() const { return extractOptions_; }
  void SetExtractOptions(uint8_t value);
  uint8_t PasswordRetries() const { return retries_; }
  void SetPasswordRetries(uint8_t value);
  TKvConfirmOverwriteEvent OnConfirmOverwrite;
  TKvNeedPasswordEvent OnNeedPassword;
 protected:
  // By default extraction creates directories, and three password attempts are allowed before a
  // ZIP entry is refused.
  uint8_t extractOptions_ = eoCreateDirs;
  uint8_t retries_ = 3;
};

class TKvUnZipper : public TKvCustomUnZipper {};

}  // namespace kv
