/*
 * Implements the traditional ZIP stream cipher. TKvZipKeys holds the three-key state, and the
 * engines and decoder build or check the 12-byte header that precedes encrypted data. After a
 * header is verified or created, the key state sits just past the header, so every later byte must
 * go through the same object in stream order. Passwords given as UTF-8 are tried in their
 * Windows-1252 form first and then as raw UTF-8, since archives may hold either. The two stream
 * classes wrap a KvStream for decryption on read or encryption on write.
 */
#include "KvCrypt.h"

#include <sys/random.h>

#include <cstring>
#include <stdexcept>

#include "Cp1252.h"
#include "KvChecksum.h"
#include "KvErrors.h"

namespace kv {

// The keys always restart from the same fixed values and then absorb the password bytes, so the
// same password always gives the same state.
void TKvZipKeys::Init(const std::string& password) {
  k0 = 0x12345678;
  k1 = 0x23456789;
  k2 = 0x34567890;
  for (char c : password) Update(uint8_t(c));
}

void TKvZipKeys::Update(uint8_t c) {
  k0 = KvCrc32Step(k0, c);
  k1 = (k1 + (k0 & 0xFF)) * 134775813u + 1;
  k2 = KvCrc32Step(k2, uint8_t(k1 >> 24));
}

// Works in place and in order; the result depends on every byte decrypted before it with the same
// keys.
void TKvZipKeys::DecryptBuffer(uint8_t* p, size_t n) {
  for (size_t i = 0; i < n; ++i) p[i] = Decrypt(p[i]);
}

namespace {

// The Windows-1252 byte of a code point, or -1 where that code page has none.
int Cp1252Byte(uint32_t cp) {
  // ASCII and 0xA0..0xFF are the same in Unicode and Windows-1252. Other code points are looked up
  // in the table of the 32 high bytes, so a match at position 4 gives byte 0x84.
  if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) return int(cp);
  // The C1 controls the table keeps on the unassigned bytes are no characters of the code page.
  if (cp <= 0x9F) return -1;
  for (int b = 0; b < 32; ++b)
    if (kalvora::kCp1252High[b] == cp) return 0x80 + b;
  return -1;
}

}  // namespace

// Returns the Windows-1252 form first and the UTF-8 form second when they differ. For example,
// "abc" gives only "abc", while "é" (C3 A9) gives the single byte E9 and then the two-byte
// original. A four-byte sequence, a truncated or stray lead byte, or a character with no
// Windows-1252 byte leaves only the UTF-8 form.
std::vector<std::string> KvPasswordForms(const std::string& utf8) {
  std::string latin;
  bool ok = true;
  for (size_t i = 0; i < utf8.size() && ok;) {
    auto c = uint8_t(utf8[i]);
    uint32_t cp = c;
    size_t length = 1;
    if ((c & 0xE0) == 0xC0 && i + 1 < utf8.size()) {
      cp = ((c & 0x1Fu) << 6) | (uint8_t(utf8[i + 1]) & 0x3Fu);
      length = 2;
    } else if ((c & 0xF0) == 0xE0 && i + 2 < utf8.size()) {
      cp = ((c & 0x0Fu) << 12) | ((uint8_t(utf8[i + 1]) & 0x3Fu) << 6) | (uint8_t(utf8[i + 2]) & 0x3Fu);
      length = 3;
    } else if (c >= 0x80) {
      ok = false;
      break;
    }
    const int b = length > 1 && cp < 0x80 ? -1 : Cp1252Byte(cp);  // an overlong form is no character
    if (b < 0) ok = false;
    else latin += char(b);
    i += length;
  }
  std::vector<std::string> forms;
  if (ok) forms.push_back(latin);
  if (!ok || latin != utf8) forms.push_back(utf8);
  return forms;
}

// Checks the one-byte form only: the last decrypted header byte against the top byte of
// checkValue. On success keys_ stay where the header left them, ready for Decode. When no form
// matches, Ready stays false and the caller may retry with another passphrase.
bool TKvZipDecryptEngine::VerifyHeader(const uint8_t* header, const std::string& passphrase, uint32_t checkValue) {
  if (passphrase.empty()) throw std::logic_error("TKvZipDecryptEngine.VerifyHeader: need a passphrase");
  Ready = false;
  for (const std::string& form : KvPasswordForms(passphrase)) {
    keys_.Init(form);
    uint8_t h[12];
    // Each try decrypts a copy, so the caller's header is left as read.
    std::memcpy(h, header, 12);
    keys_.DecryptBuffer(h, 12);
    if (h[11] == uint8_t(checkValue >> 24)) {
      Ready = true;
      break;
    }
  }
  return Ready;
}

void TKvZipDecryptEngine::Decode(void* buffer, size_t count) {
  if (!Ready) throw std::logic_error("TKvZipDecryptEngine.Decode: must successfully call VerifyHeader first");
  keys_.DecryptBuffer(static_cast<uint8_t*>(buffer), count);
}

// Ten random bytes are run through the freshly keyed cipher to scramble them. The keys are then
// reset, and the whole header is encrypted with the second and third bytes of checkValue from the
// top in the last two places, so both one-byte and two-byte checks accept it. keys_ end just past
// the header for EncodeBuffer.
void TKvZipEncryptEngine::CreateHeader(uint8_t* header, const std::string& passphrase, uint32_t checkValue) {
  if (passphrase.empty()) throw std::logic_error("TKvZipEncryptEngine.CreateHeader: need a passphrase");
  keys_.Init(passphrase);
  for (int i = 0; i < 10; ++i) {
    uint8_t r;
    if (RandomByte) r = RandomByte();
    else if (::getrandom(&r, 1, 0) != 1) r = uint8_t(std::rand());
    header[i] = keys_.Encrypt(r);
  }
  keys_.Init(passphrase);
  for (int i = 0; i < 10; ++i) header[i] = keys_.Encrypt(header[i]);
  header[10] = keys_.Encrypt(uint8_t(checkValue >> 16));
  header[11] = keys_.Encrypt(uint8_t(checkValue >> 24));
  Ready = true;
}

void TKvZipEncryptEngine::EncodeBuffer(void* buffer, size_t count) {
  if (!Ready) throw std::logic_error("TKvZipEncryptEngine.EncodeBuffer: must call CreateHeader first");
  auto* p = static_cast<uint8_t*>(buffer);
  for (size_t i = 0; i < count; ++i) p[i] = keys_.Encrypt(p[i]);
}

TKvDfDecryptStream::TKvDfDecryptStream(KvStream* stream, uint32_t checkValue, const std::string& passphrase)
    : check_(checkValue), pass_(passphrase), stream_(stream) {}

bool TKvDfDecryptStream::CheckHeader() {
  uint8_t h[12];
  stream_->ReadBuffer(h, 12);
  ready_ = engine_.VerifyHeader(h, pass_, check_);
  // A failed check seeks back so the stream is again positioned on the header, for another try.
  if (!ready_) stream_->Seek(-12, soCurrent);
  return ready_;
}

int64_t TKvDfDecryptStream::Read(void* buffer, int64_t count) {
  if (!ready_) throw std::logic_error("TKvDfDecryptStream.Read: the stream header has not been verified");
  int64_t n = stream_->Read(buffer, count);
  // Only the bytes actually read are decrypted, so a short read keeps the key state in step with
  // the data.
  if (n > 0) engine_.Decode(buffer, size_t(n));
  return n;
}

int64_t TKvDfDecryptStream::Write(const void*, int64_t) {
  throw std::logic_error("TKvDfDecryptStream.Write: the stream is read-only");
}

// The header is written as soon as the stream is built, so it always precedes any data.
TKvDfEncryptStream::TKvDfEncryptStream(KvStream* stream, const std::string& passphrase, uint32_t checkValue,
                                       std::function<uint8_t()> randomByte)
    : stream_(stream) {
  engine_.RandomByte = std::move(randomByte);
  uint8_t h[12];
  engine_.CreateHeader(h, passphrase, checkValue);
  stream_->WriteBuffer(h, 12);
}

int64_t TKvDfEncryptStream::Read(void*, int64_t) {
  throw std::logic_error("TKvDfEncryptStream.Read: the stream is write-only");
}

int64_t TKvDfEncryptStream::Write(const void* buffer, int64_t count) {
  if (count <= 0) return 0;
  // The caller's buffer is const, so the data is encrypted in work_, which only grows.
  if (int64_t(work_.size()) < count) work_.resize(size_t(count));
  std::memcpy(work_.data(), buffer, size_t(count));
  engine_.EncodeBuffer(work_.data(), size_t(count));
  return stream_->Write(work_.data(), count);
}

TKvZDecoder::TKvZDecoder(const std::string& password, bool oneByteCheck, uint32_t checkValue, KvStream* stream)
    : check_(checkValue), oneByte_(oneByteCheck), password_(password), stream_(stream) {}

// Each attempt seeks back to the start and rereads the 12 header bytes. It then tries every
// password form, checking the last byte, and also the one before it unless oneByte_ is set. An
// empty password skips straight to OnNeedPassword, which may replace password_ for the next
// attempt. Without that handler, or after Tries attempts, EKvZipInvalidPassword is thrown. On
// success keys_ are positioned for DecodeInPlace and the stream sits just past the header.
void TKvZDecoder::VerifyPassword() {
  int64_t start = stream_->Position();
  for (int attempt = 0; attempt < Tries; ++attempt) {
    stream_->Seek(start, soBeginning);
    stream_->ReadBuffer(header_, 12);
    if (!password_.empty()) {
      for (const std::string& form : KvPasswordForms(password_)) {
        keys_.Init(form);
        uint8_t h[12];
        std::memcpy(h, header_, 12);
        keys_.DecryptBuffer(h, 12);
        bool good = h[11] == uint8_t(check_ >> 24) && (oneByte_ || h[10] == uint8_t(check_ >> 16));
        if (good) return;
      }
    }
    if (!OnNeedPassword) throw EKvZipInvalidPassword();
    OnNeedPassword(password_);
  }
  throw EKvZipInvalidPassword();
}

void TKvZDecoder::DecodeInPlace(void* buffer, size_t count) {
  keys_.DecryptBuffer(static_cast<uint8_t*>(buffer), count);
}

}  // namespace kv
