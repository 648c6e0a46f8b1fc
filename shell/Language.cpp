/*
 * Keeps the language and the open texts file as globals that LoadLanguage sets. Every lookup reads
 * them, so before LoadLanguage the texts are empty and the fallbacks given to LanguageText decide.
 */
#include "Language.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <memory>

#include "AppDir.h"
#include "IniFile.h"
#include "Prompter.h"
#include "ShellConstants.h"

namespace {
// GERMAN until LoadLanguage runs, so lookups made before it choose the German fallback.
QString g_language = QStringLiteral("GERMAN");
std::unique_ptr<kalvora::IniFile> g_texts;

void reportMissing(const QString& path) {
  kalvora::CurrentPrompter().message(kalvora::MsgKind::Error, QString(), path + " nicht gefunden!",
                                     kalvora::mbOk);
}
}  // namespace

void LoadLanguage() {
  const QString folder = kalvora::ProgramFolder();
  const QString generator = folder + "Generator.ini";
  // A missing file is reported but not fatal: the steps below still run.
  if (!QFileInfo::exists(generator)) reportMissing(generator);
  {
    const kalvora::IniFile ini(generator);
    // Only the two languages we have texts for; anything else would leave every folder and
    // text empty, so it falls back to the default.
    const QString value = ini.readString("SETTINGS", "Language", "GERMAN").trimmed().toUpper();
    g_language = value == "ENGLISH" ? QStringLiteral("ENGLISH") : QStringLiteral("GERMAN");
  }
  // Untitled message boxes carry the program's name in the user's language.
  QGuiApplication::setApplicationDisplayName(ProductName(g_language));
  const QString texts = folder + "Language.ini";
  if (!QFileInfo::exists(texts)) reportMissing(texts);
  // Replaces any file opened by an earlier call; the section is chosen at each lookup by
  // g_language.
  g_texts = std::make_unique<kalvora::IniFile>(texts);
}

QString GetLanguageText(int id) {
  if (!g_texts) return QString();
  return g_texts->readString(g_language, QString::number(id));
}

QString LanguageText(int id, const char* german, const char* english) {
  const QString t = GetLanguageText(id);
  // For example, when the file lacks id 12, LanguageText(12, "Ja", "Yes") gives "Yes" in English,
  // and gives "Ja" when english is null.
  return t.isEmpty() ? InLanguage(german, english) : t;
}

QString InLanguage(const char* german, const char* english) {
  return QString::fromUtf8(english && LanguageIsEnglish() ? english : german);
}

QString CurrentLanguage() { return g_language; }

bool LanguageIsEnglish() { return g_language == "ENGLISH"; }

QLocale ProgramLocale() {
  QLocale locale = LanguageIsEnglish() ? QLocale(QLocale::English, QLocale::UnitedStates)
                                       : QLocale(QLocale::German, QLocale::Germany);
  // Without group separators, 1234.5 shows as 1234,5 in German rather than 1.234,5.
  locale.setNumberOptions(QLocale::OmitGroupSeparator);
  return locale;
}
