/*
 * Returns German or English text: by number through LanguageText, or by the current language, read
 * as UTF-8.
 */
#include "PublishingTexts.h"

#include "Language.h"

QString PublishingText(int id, const char* german, const char* english) {
  return LanguageText(id, german, english);
}

QString PublishingText(const char* german, const char* english) {
  return QString::fromUtf8(LanguageIsEnglish() ? english : german);
}
