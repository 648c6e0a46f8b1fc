// The transition effect list, the application of one line and the help page.
#include <QSet>

#include "EffectList.h"
#include "ShellFixture.h"
#include "ShellOpen.h"

using shelltest::ShellTest;

namespace {
// The effect codes the picture component accepts.
bool acceptedEffectCode(int code) {
  // Each row is an inclusive lower and upper bound, and a code is accepted when any row holds it.
  // For example, 2554 passes through the second row, while 2555 and 999 fall through every row and
  // give false.
  static const int ranges[][2] = {{1000, 1001},   {2000, 2554},   {3000, 3005},   {4000, 4029},
                                  {5000, 5263},   {6000, 6525},   {7000, 7263},   {8000, 8259},
                                  {9000, 9001},   {10000, 10003}, {11000, 11006}, {12000, 12009},
                                  {13000, 13007}, {14000, 14007}, {15000, 15035}, {16000, 16035}};
  for (const auto& r : ranges)
    if (code >= r[0] && code <= r[1]) return true;
  return false;
}

// The paths that recordOpen received, in call order; the help test clears this before it relies on
// it.
QStringList g_opened;
// What recordOpen reports to its caller; the help test sets it to false to make an open fail.
bool g_openResult = true;
// Installed with SetShellOpenHook: it records each requested path and answers with g_openResult.
bool recordOpen(const QString& path) {
  g_opened << path;
  return g_openResult;
}
}  // namespace

TEST(EffectLine, FieldsMapToTheEffectSettings) {
  // Fields in order: effect, delay, grain, passes, wand size.
  const EffectSettings e = ParseEffectLine("2001;10;4;2;5");
  EXPECT_EQ(e.PaintEffect, 2001);
  EXPECT_EQ(e.EffectDelay, 10);
  EXPECT_EQ(e.EffectGrain, 4);
  EXPECT_EQ(e.PaintMaxPasses, 2);
  EXPECT_EQ(e.WandSize, 5);
  // Spaces around each field are dropped and a "$" prefix reads as hex, so the third field "$10"
  // gives a grain of 16.
  EXPECT_EQ(ParseEffectLine(" 3000 ; 0;$10;1;0 ").EffectGrain, 16);
}

TEST(EffectLine, NumbersInDecimalAndHexWithTheirSign) {
  const struct {
    const char* text;
    int value;
  } cases[] = {{"42", 42}, {" -7 ", -7}, {"$1A", 26}, {"0x1A", 26}, {"0X1a", 26}, {"-0x1A", -26}, {"-0X10", -16}};
  for (const auto& c : cases) EXPECT_EQ(StrToInt(c.text), c.value) << c.text;
}

TEST(EffectLine, BrokenLinesRaiseTheConversionError) {
  // The failures are an empty field, a line with only four fields, an empty line, a letter,
  // trailing text and a space inside a field; trimming only happens at field ends.
  for (const char* line : {"2001;;4;2;5", "2001;10;4;2", "", "a;1;2;3;4", "1000;1;2;3;4x", "1000;1;2 3;4;5"})
    EXPECT_THROW(ParseEffectLine(line), EConvertError) << line;
}

TEST(EffectLine, ShippedListHas127LinesOverEveryFamily) {
  kalvora::StringList lines;
  ASSERT_TRUE(lines.loadFromFile(shelltest::sourceData("Effects.ini")));
  // ExitTest's NumbersAreClamped takes the same 127 as the upper bound of the effect number.
  ASSERT_EQ(lines.count(), 127);
  QSet<int> families;
  for (const QString& line : lines.lines()) {
    const EffectSettings e = ParseEffectLine(line);
    EXPECT_TRUE(acceptedEffectCode(e.PaintEffect)) << line.toStdString();
    EXPECT_GE(e.EffectDelay, 0) << line.toStdString();
    EXPECT_TRUE(e.EffectGrain >= 1 && e.EffectGrain <= 256) << line.toStdString();
    EXPECT_TRUE(e.PaintMaxPasses >= 1 && e.PaintMaxPasses <= 64) << line.toStdString();
    EXPECT_GE(e.WandSize, 0) << line.toStdString();
    // The family is the thousands part, e.g. 2554 / 1000 = 2. Sixteen distinct families means
    // every row of acceptedEffectCode is used at least once.
    families << e.PaintEffect / 1000;
  }
  EXPECT_EQ(families.size(), 16);
}

TEST_F(ShellTest, ApplyEffectSetsThePreviewPicture) {
  kalvora::StringList lines({"2001;10;4;2;5", "2001;;4;2;5"});
  lines.saveToFile(appDir + "Effects.ini");
  TMainForm& f = start();
  // The index counts from 1: ApplyEffect(1) reads the first line, ApplyEffect(2) the second.
  f.ApplyEffect(1);
  EXPECT_EQ(f.PicImage1->PaintEffect(), 2001);
  EXPECT_EQ(f.PicImage1->EffectDelay(), 10u);
  EXPECT_EQ(f.PicImage1->EffectGrain(), 4u);
  EXPECT_EQ(f.PicImage1->PaintMaxPasses(), 2u);
  EXPECT_EQ(f.PicImage1->WandSize(), 5u);
  // Wand colour and back erase are not fields of the line, and the first apply leaves them at 0
  // and false.
  EXPECT_EQ(f.PicImage1->WandColor(), 0);
  EXPECT_FALSE(f.PicImage1->BackErase());
  // With an empty field the later fields move up: the delay becomes 4, the wand size is missing.
  EXPECT_THROW(f.ApplyEffect(2), EConvertError);
  EXPECT_EQ(f.PicImage1->EffectDelay(), 4u);
  EXPECT_EQ(f.PicImage1->PaintEffect(), 2001);
  // Settings written before the throw stay written; nothing is rolled back.
  EXPECT_TRUE(f.PicImage1->BackErase());  // left as the failing line found it
}

TEST_F(ShellTest, HelpOpensThePageOrSaysTheBrowserIsMissing) {
  // The hook is set before start() so the form's help action reaches recordOpen, and it is cleared
  // at the end.
  SetShellOpenHook(recordOpen);
  g_opened.clear();
  g_openResult = true;
  TMainForm& f = start();
  f.Hilfedatei1->trigger();
  EXPECT_EQ(g_opened, QStringList({appDir + "help/help.html"}));
  // A successful open shows no message.
  EXPECT_TRUE(prompter.messageTexts().isEmpty());
  g_openResult = false;
  // A failed open reports text 14006 with the page path.
  f.Hilfedatei1Click();
  // With the page gone, text 14008 is shown even though the hook would answer true.
  QFile::remove(appDir + "help/help.html");
  g_openResult = true;
  f.Hilfedatei1Click();
  // Said in the user's language: no browser, then a page that is not there.
  const QString page = appDir + "help/help.html";
  EXPECT_EQ(prompter.messageTexts(), QStringList({GetLanguageText(14006) + "\n" + page,
                                                  GetLanguageText(14008) + "\n" + page}));
  // This checks that the language the fixture loads is German.
  EXPECT_TRUE(GetLanguageText(14006).startsWith(QString::fromUtf8("Der Internet-Browser konnte nicht")));
  SetShellOpenHook(nullptr);
}
