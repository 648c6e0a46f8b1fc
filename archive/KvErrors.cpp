/*
 * Maps numeric message codes to their English texts and builds the library's coded exceptions from
 * those texts. The texts sit in one static table that is searched front to back on each lookup,
 * with no index. Some texts are printf formats, such as "%d" or "%s", and KvFormat fills them in;
 * each exception constructor below looks up its code, formats the text with its arguments and
 * passes both the text and the same code on. KvClassifyException turns any caught exception into
 * an error class and a numeric code.
 */
#include "KvErrors.h"

#include <cstdarg>
#include <cstdio>
#include <system_error>
#include <vector>

namespace kv {
namespace {

// One table row: a code and its text, which may hold printf directives that the caller must fill
// with matching arguments.
struct Entry {
  int code;
  const char* text;
};

// Kept in the order the library has always had it (38 before 37); 520 and up are ours.
const Entry kTable[] = {
    {1, "Cannot extract file - newer version required"},
    {2, "Cannot extract file - unsupported compression method"},
    {3, "Cannot extract file - no extraction support provided"},
    {4, "Cannot extract file - invalid password"},
    {5, "Cannot insert file - no insertion support provided"},
    {6, "Invalid Reduce Factor"},
    {7, "Cannot insert file - duplicates stored name"},
    {8, "Cannot insert file - unsupported compression method"},
    {9, "Process aborted by user"},
    {10, "Archive is busy - cannot process new requests"},
    {11, "Insert floppy"},
    {12, "Insert the last disk in the spanned disk set"},
    {13, "Spanned archives must be opened as file streams"},
    {14, "Insert disk number %d of the spanned disk set"},
    {15, "Cannot update an existing spanned disk set"},
    {16, "Cannot make a self-extracting spanned disk set"},
    {17, "Insert a blank floppy disk"},
    {18, "Stream write error"},
    {19, "Directory does not exist"},
    {20, "Cannot inflate block"},
    {21, "Invalid Stream"},
    {22, "Error truncating Zip File"},
    {23, "Failed CRC Check"},
    {24, "Stub must be an executable"},
    {25, "File not found"},
    {26, "Invalid Local File Header entry"},
    {27, "Archive does not exist - FileName is blank"},
    {28, "Invalid file - not a PKZip file"},
    {29, "Error reading archive"},
    {30, "Invalid archive item index"},
    {31, "Invalid archive size threshold"},
    {32, "Specify spanned image file # "},
    {33, "Specify the last file name in the spanned image set"},
    {34, "Image file name"},
    {35, "Unhandled Archive Type"},
    {36, "Spanning not supported by this Archive type"},
    {38, "Error creating Log File"},
    {37, "Insert span number %d of the spanned file set"},
    {40, "BBS: request to read too many bytes [%d]"},
    {41, "BBS: New position is outside the buffer"},
    {42, "BBS: Invalid Origin value"},
    {43, "BBS: request to write too many bytes [%d]"},
    {50, "Cannot load cabinet.dll"},
    {51, "FCI cannot open file"},
    {52, "FCI cannot read file"},
    {53, "FCI cannot write file"},
    {54, "FCI close file error"},
    {55, "FCI file seek error"},
    {56, "FCI file delete error"},
    {57, "FCI cannot add file"},
    {58, "FCI cannot create context"},
    {59, "FCI cannot flush cabinet"},
    {60, "FCI cannot flush folder"},
    {61, "FDI cannot enumerate files"},
    {62, "FDI cannot create context"},
    {63, "Invalid cab file template"},
    {64, "Invalid file - not a cabinet file"},
    {80, "TKvSlidingWindowStream.Write: Not at end of stream"},
    {81, "TKvSlidingWindowStream.bsWriteChunk: seek failed"},
    {82, "TKvSlidingWindowStream.bsWriteChunk: write failed"},
    {83, "TKvSlidingWindowStream.Seek: invalid origin"},
    {84, "TKvSlidingWindowStream.Seek: invalid new position"},
    {100, "Version %s"},
    {101, "Stored"},
    {102, "Shrunk"},
    {103, "Reduced"},
    {104, "Reduced"},
    {105, "Reduced"},
    {106, "Reduced"},
    {107, "Imploded"},
    {108, "Tokenized"},
    {109, "Deflated"},
    {110, "Enhanced Deflation"},
    {111, "DCL Imploded"},
    {112, "Best Method"},
    {113, "Compressed Size: %d"},
    {114, "Uncompressed Size: %d"},
    {115, "Compression Method: %s"},
    {116, "Compression Ratio: %2.0f%%"},
    {117, "CRC: %x"},
    {118, "r"},
    {119, "h"},
    {120, "s"},
    {121, "a"},
    {122, "External File Attributes: %s"},
    {123, "File Type: %s"},
    {124, "Text"},
    {125, "Binary"},
    {126, "Encryption: %s"},
    {127, "Encrypted"},
    {128, "Not Encrypted"},
    {129, "Unknown"},
    {130, "Time Stamp: %s"},
    {131, "Made by Version: %f"},
    {132, "Version Needed to Extract: %f"},
    {133, "Comment: %s"},
    {134, "*.zip"},
    {135, "PKZip Archives (*.zip)|*.zip|Self Extracting Archives (*.exe)|*.exe|All Files (*.*)|*.*"},
    {136, "Select File Name"},
    {137, "OK"},
    {138, "Cancel"},
    {139, "Select Directory"},
    {140, "Enter Password"},
    {141, "&Password"},
    {142, "&Verify"},
    {150, "*.cab"},
    {151, "Cabinet Archives (*.cab)|*.CAB|All Files (*.*)|*.*"},
    {152, "*.txt"},
    {153, "Text Files (*.txt)|*.TXT|All Files (*.*)|*.*"},
    {154, "*.exe"},
    {155, "Self-Extracting Zip Files (*.exe)|*.EXE|All Files (*.*)|*.*"},
    {200, "VMS: request to read too many bytes [%d]"},
    {201, "VMS: invalid origin %d, should be 0, 1, 2"},
    {202, "VMS: Cannot open swap file %s"},
    {203, "VMS: Failed to seek in swap file %s"},
    {204, "VMS: Failed to read %d bytes from swap file %s"},
    {205, "VMS: Failed to write %d bytes to swap file %s"},
    {206, "VMS: request to write too many bytes [%d]"},
    {250, "Name"},
    {251, "Packed"},
    {252, "Method"},
    {253, "Ratio (%)"},
    {254, "CRC32"},
    {255, "Attributes"},
    {256, "Format"},
    {257, "Encrypted"},
    {258, "Time Stamp"},
    {259, "Size"},
    {260, "Version Made"},
    {261, "Version Needed"},
    {262, "Path"},
    {263, "Partial"},
    {264, "Executable"},
    {290, "None"},
    {291, "MSZip"},
    {310, " added "},
    {311, " deleted "},
    {312, " extracted "},
    {313, " freshened "},
    {314, " moved "},
    {315, " replaced "},
    {316, " logging "},
    {400, "Invalid Gzip"},
    {401, "Bad CRC"},
    {402, "Bad File Size"},
    {513, "Unhandled Entity"},
    {520, "Cannot extract file - the name leads outside the target folder"},
    {521, "Not enough free disk space"},
    {530, "Cannot extract file - an earlier item of this run has the same name"},
    {531, "Cannot extract file - the existing file is read-only"},
    {532, "Cannot list archive - the names of its entries are too long together"},
    {533, "Cannot save archive - a Zip file holds at most 65534 entries"},
};

}  // namespace

// Walks the table in order and stops at the first row with this code. For an unknown code, text is
// left exactly as the caller passed it in.
void KvLookupMessage(int code, std::string& text) {
  for (const Entry& e : kTable)
    if (e.code == code) {
      text = e.text;
      return;
    }
}

// Starts from an empty string, so an unknown code yields "" rather than an exception.
std::string KvMessage(int code) {
  std::string s;
  KvLookupMessage(code, s);
  return s;
}

// Counts rows, not distinct codes; together with KvMessageCodeAt it lets a caller enumerate the
// table in stored order, where 38 comes before 37.
int KvMessageCount() { return int(sizeof kTable / sizeof kTable[0]); }
// No range check here: index must lie in [0, KvMessageCount()).
int KvMessageCodeAt(int index) { return kTable[index].code; }

// Returns the formatted text as a std::string of exactly the needed length.
std::string KvFormat(const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  va_list ap2;
  // The first vsnprintf call consumes ap, so the second pass needs its own copy taken before that
  // call.
  va_copy(ap2, ap);
  // With a null buffer and size 0, vsnprintf only returns the length the output would have, or a
  // negative value on an encoding error.
  int n = std::vsnprintf(nullptr, 0, fmt, ap);
  va_end(ap);
  // A negative or zero length gives an empty result, and the second pass is skipped.
  std::string s(n > 0 ? size_t(n) : 0, '\0');
  // Size n + 1 lets vsnprintf put its terminator in the string's own closing slot, so all n
  // characters fit. For "Version %s" with "2", n is 9 and s becomes "Version 2".
  if (n > 0) std::vsnprintf(s.data(), size_t(n) + 1, fmt, ap2);
  va_end(ap2);
  return s;
}

// The origin fills the %d of text 201: an origin of 5 gives "VMS: invalid origin 5, should be 0,
// 1, 2" with code 201.
EKvVMSInvalidOrigin::EKvVMSInvalidOrigin(int origin)
    : EKvZipException(KvFormat(KvMessage(201).c_str(), origin), 201) {}
EKvVMSErrorOpenSwap::EKvVMSErrorOpenSwap(const std::string& name)
    : EKvZipException(KvFormat(KvMessage(202).c_str(), name.c_str()), 202) {}
EKvVMSSeekFail::EKvVMSSeekFail(const std::string& name)
    : EKvZipException(KvFormat(KvMessage(203).c_str(), name.c_str()), 203) {}
// Arguments follow the format's order, count then name: 512 and "swap.tmp" give "VMS: Failed to
// read 512 bytes from swap file swap.tmp", code 204.
EKvVMSReadFail::EKvVMSReadFail(int count, const std::string& name)
    : EKvZipException(KvFormat(KvMessage(204).c_str(), count, name.c_str()), 204) {}
EKvVMSWriteFail::EKvVMSWriteFail(int count, const std::string& name)
    : EKvZipException(KvFormat(KvMessage(205).c_str(), count, name.c_str()), 205) {}
EKvBBSReadTooManyBytes::EKvBBSReadTooManyBytes(int count)
    : EKvZipException(KvFormat(KvMessage(40).c_str(), count), 40) {}
EKvBBSWriteTooManyBytes::EKvBBSWriteTooManyBytes(int count)
    : EKvZipException(KvFormat(KvMessage(43).c_str(), count), 43) {}

// Both outputs are reset first, so a null pointer or an unrecognised type reports ecOther with
// code 0.
void KvClassifyException(const std::exception* e, TKvErrorClass& errorClass, int& errorCode) {
  errorClass = ecOther;
  errorCode = 0;
  if (!e) return;
  // The tests run in this order and the first match wins, so a type matching several of them takes
  // the earliest class.
  if (auto* k = dynamic_cast<const EKvException*>(e)) {
    errorClass = ecTamsor;
    // Library exceptions carry their own code, such as 204 for a swap-file read failure.
    errorCode = k->ErrorCode;
  } else if (auto* s = dynamic_cast<const std::system_error*>(e)) {
    errorClass = ecInOutError;
    // The OS error number comes from the error_code's value, not from the message text.
    errorCode = s->code().value();
  } else if (dynamic_cast<const EKvFilerError*>(e)) {
    errorClass = ecFilerError;
  } else if (dynamic_cast<const EKvFileOpenError*>(e)) {
    errorClass = ecFileOpenError;
  } else if (dynamic_cast<const EKvFileCreateError*>(e)) {
    errorClass = ecFileCreateError;
  }
}

}  // namespace kv
