// Text lookup by id in the chosen language.
#include "NameLines.h"
#include "ShellFixture.h"
#include "fNew.h"
#include "fOpen.h"

using shelltest::ShellTest;

TEST_F(ShellTest, TextsAreLookedUpInTheChosenLanguage) {
  shelltest::writeText(appDir + "Language.ini",
                       "[GERMAN]\r\n515=Abbrechen\r\n100001=Diashow\r\n[ENGLISH]\r\n515=Cancel\r\n");
  // No Language setting has been written yet, and the lookups below expect the German section, so
  // German is the language chosen when the setting is unset.
  LoadLanguage();
  EXPECT_EQ(GetLanguageText(515), "Abbrechen");
  EXPECT_EQ(GetLanguageText(100001), "Diashow");
  // An id missing from the chosen section, or a negative one, gives an empty text, not an error.
  EXPECT_EQ(GetLanguageText(516), "");
  EXPECT_EQ(GetLanguageText(-1), "");
  setSetting("Language", "ENGLISH");
  // The setting only takes effect on a new LoadLanguage, and this replaces the German texts:
  // 100001 exists only under GERMAN, so it now comes back empty.
  LoadLanguage();
  EXPECT_TRUE(LanguageIsEnglish());
  EXPECT_EQ(GetLanguageText(515), "Cancel");
  EXPECT_EQ(GetLanguageText(100001), "");
  // Loading and looking up texts must never put a question to the user.
  EXPECT_TRUE(prompter.questions().empty());
}

TEST_F(ShellTest, ShippedTextsCoverBothLanguagesAlike) {
  const kalvora::IniFile ini(shelltest::sourceData("Language.ini"));
  const QStringList german = ini.readSection("GERMAN");
  const QStringList english = ini.readSection("ENGLISH");
  // A QStringList comparison also checks order, so both sections must list the same ids in the
  // same order, and each text must be non-empty.
  EXPECT_EQ(german, english);
  for (const QString& id : german) {
    EXPECT_FALSE(ini.readString("GERMAN", id).isEmpty()) << id.toStdString();
    EXPECT_FALSE(ini.readString("ENGLISH", id).isEmpty()) << id.toStdString();
  }
  // Captions the windows are known by.
  EXPECT_EQ(ini.readString("GERMAN", "585"), QString::fromUtf8("1. Schritt: Bilder auswählen"));
  EXPECT_EQ(ini.readString("GERMAN", "1105"), "Diashow nach dem letzten Bild wieder von vorne beginnen");
  EXPECT_EQ(ini.readString("GERMAN", "608"), QString::fromUtf8("Markierte Bilder zur Diashow hinzufügen"));
}

TEST_F(ShellTest, ATextMissingFromTheFileFallsBackToTheGivenTextOfTheLanguage) {
  shelltest::writeText(appDir + "Language.ini", "[GERMAN]\r\n515=Abbrechen\r\n[ENGLISH]\r\n515=Cancel\r\n");
  struct Case {
    const char* language;
    int id;
    const char* english;  // nullptr: only a German text is given
    QString expected;
  } cases[] = {
      {"GERMAN", 515, "Stop", "Abbrechen"},  {"GERMAN", 516, "Stop", "Halt"},
      {"GERMAN", 516, nullptr, "Halt"},      {"ENGLISH", 515, "Stop", "Cancel"},
      {"ENGLISH", 516, "Stop", "Stop"},      {"ENGLISH", 516, nullptr, "Halt"},
      {"ENGLISH", 516, "", ""},
  };
  for (const Case& c : cases) {
    setSetting("Language", c.language);
    LoadLanguage();
    // A text in the file wins over the given one. Otherwise the given text of the chosen language
    // is used, and a null English text falls back to the German one. An empty English string stays
    // empty: ENGLISH, 516, "" gives "".
    EXPECT_EQ(LanguageText(c.id, "Halt", c.english), c.expected) << c.language << " " << c.id;
  }
  // The loop ends on ENGLISH, so with no English text given, the German "Größe" is returned
  // unchanged.
  EXPECT_EQ(LanguageText(516, "Größe"), QString::fromUtf8("Größe"));
}

// Texts a language file lacks: the small windows and the name lines speak the chosen language
// all the same, through the one lookup.
TEST_F(ShellTest, WindowsAndNameLinesSpeakTheChosenLanguageWithoutTheirTexts) {
  shelltest::writeText(appDir + "Language.ini", "[GERMAN]\r\n515=Abbrechen\r\n[ENGLISH]\r\n515=Cancel\r\n");
  struct Case {
    const char* language;
    QString title, label, cancel, openTitle, open, more;
  } cases[] = {
      {"GERMAN", "Neue Diashow anlegen", "Titel der gesamten Diashow", "Abbrechen", "Auswahl", QString::fromUtf8("Öffnen"),
       "und 2 weitere"},
      {"ENGLISH", "Create a new slideshow", "Title of the whole slideshow", "Cancel", "Choice", "Open", "and 2 more"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.language);
    setSetting("Language", c.language);
    // Each window must be built after LoadLanguage, because its captions are set from the lookup
    // when it is created. "OK" is the same in both languages.
    LoadLanguage();
    TNewForm created;
    EXPECT_EQ(created.windowTitle(), c.title);
    EXPECT_EQ(created.Label1->text(), c.label);
    EXPECT_EQ(created.BitBtn1->text(), "OK");
    EXPECT_EQ(created.BitBtn2->text(), c.cancel);
    TOpenForm choice;
    EXPECT_EQ(choice.windowTitle(), c.openTitle);
    EXPECT_EQ(choice.OpenBitBtn->text(), c.open);
    EXPECT_EQ(choice.BitBtn2->text(), c.cancel);
    // With three names and 1 shown, the first name is followed by a line for the remaining 2.
    EXPECT_EQ(shellwin::NameLines({"a.jpg", "b.jpg", "c.jpg"}, 1), "a.jpg\n" + c.more);
  }
}
