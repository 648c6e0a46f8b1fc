// Ini reader on arbitrary bytes: every lookup must stay in bounds.
#include <cstddef>
#include <cstdint>

#include "fuzz_reach.h"
#include "IniFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Each section and key the reader reports is looked up again through all three typed readers, so
  // a value that is no number or bool still goes through readInteger and readBool with their
  // defaults.
  kalvora::IniFile ini = kalvora::IniFile::fromBytes(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
  for (const QString& section : ini.readSections()) {
    for (const QString& key : ini.readSection(section)) {
      ini.readString(section, key);
      ini.readInteger(section, key, 0);
      ini.readBool(section, key, false);
      FuzzReached("key-read");
    }
  }
  // The writers then change the parsed content and text() renders it again, so edits run on the
  // damaged input too.
  ini.writeString("SETTINGS", "Language", "GERMAN");
  ini.deleteKey("SETTINGS", "Drive");
  ini.eraseSection("PLAYER");
  (void)ini.text();
  return 0;
}
