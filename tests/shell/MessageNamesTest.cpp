// Names in the program's messages, read from the real message box: shown as plain text, with
// line breaks and other control characters escaped, a very long name shortened in the middle,
// and the count of the names not shown true.
#include <sys/stat.h>

#include "RealMessageBoxes.h"
#include "ShellFixture.h"

using shelltest::shippedText;

namespace {
class MessageNamesTest : public shelltest::SourceFolderTest {
 protected:
  // Reads the source folder through the "Bilder einlesen" button; the one message it shows.
  testsupport::RealMessageBoxes::Box readSource() {
    testsupport::RealMessageBoxes boxes;
    boxes.answerFile(source + "x.jpg");
    kalvora::PrompterScope scope(boxes);
    form->OpenBitBtn->click();
    EXPECT_EQ(boxes.boxes.size(), 1u);
    return boxes.boxes.empty() ? testsupport::RealMessageBoxes::Box() : boxes.boxes.back();
  }
  bool fifo(const QString& name) { return ::mkfifo(QFile::encodeName(source + name).constData(), 0644) == 0; }
  void clearSource() {
    QDir(source).removeRecursively();
    QDir().mkpath(source);
  }
  const QString notAFile = shippedText(14040);  // "keine gewöhnliche Datei"
};
}  // namespace

// 22 pipes whose names hold line breaks and a forged count: each is one line, escaped, and the
// count under the first 20 says 2.
TEST_F(MessageNamesTest, NamesWithLineBreaksCannotForgeLinesOrTheCount) {
  QStringList expected;
  for (int i = 0; i < 22; ++i) {
    const QString n = QString::number(i).rightJustified(2, '0');
    ASSERT_TRUE(fifo("f" + n + "\nund 99 weitere\n.jpg"));
    expected << "f" + n + "\\nund 99 weitere\\n.jpg (" + notAFile + ")";
  }
  const auto box = readSource();
  EXPECT_EQ(box.format, Qt::PlainText);
  const QStringList lines = box.text.split('\n');
  ASSERT_EQ(lines.size(), 22) << box.text.toStdString();
  EXPECT_EQ(lines.first(), shippedText(14002));
  EXPECT_EQ(lines.last(), "und 2 weitere");
  QSet<QString> shown;
  for (const QString& line : lines.mid(1, 20)) {
    EXPECT_TRUE(expected.contains(line)) << line.toStdString();
    shown.insert(line);
  }
  EXPECT_EQ(shown.size(), 20);
}

// One refused name at a time, as the message shows it: control and direction characters and
// combining marks past the third on a letter escaped; a name past 120 characters shortened in
// the middle, keeping its type and the reason.
TEST_F(MessageNamesTest, ControlCharactersAreEscapedAndLongNamesShortened) {
  const QString reason = " (" + notAFile + ")";
  const struct {
    QString name;
    QString shown;  // the line of the message, worked out by hand
  } cases[] = {
      {"f\x1b[31mrot.jpg", "f\\x1b[31mrot.jpg" + reason},
      {"tab\tcr\r.jpg", "tab\\tcr\\r.jpg" + reason},
      {QString::fromUtf8("gpj.\u202Etxt.jpg"), "gpj.\\u202etxt.jpg" + reason},
      {QString(116, 'a') + ".jpg", QString(116, 'a') + ".jpg" + reason},  // 120 characters: as it is
      {QString(117, 'a') + ".jpg", QString(59, 'a') + QChar(0x2026) + QString(55, 'a') + ".jpg" + reason},
      {QString(200, 'b') + ".jpg", QString(59, 'b') + QChar(0x2026) + QString(55, 'b') + ".jpg" + reason},
      // Three combining marks on a letter stay (Vietnamese and pointed Hebrew need two or three);
      // more are escaped, so they never stack over the line above.
      {QString::fromUtf8("o\u0302\u0323\u0301.jpg"), QString::fromUtf8("o\u0302\u0323\u0301.jpg") + reason},
      {QString::fromUtf8("Z\u0300\u0301\u0302\u0303\u0304a\u0305\u0306\u0307\U0001D167.jpg"),
       QString::fromUtf8("Z\u0300\u0301\u0302\\u0303\\u0304a\u0305\u0306\u0307\\U0001d167.jpg") + reason},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shown.toStdString());
    clearSource();
    ASSERT_TRUE(fifo(c.name));
    const auto box = readSource();
    EXPECT_EQ(box.format, Qt::PlainText);
    EXPECT_EQ(box.text.toStdString(), (shippedText(14002) + "\n" + c.shown).toStdString());
  }
}
