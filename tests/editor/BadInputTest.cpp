// Pictures that cannot be read, save-back that cannot be written, extreme side ratios.
#include <sys/stat.h>

#include "AsUser.h"
#include "EditorFixture.h"
#include "FxDrawImage.h"
#include "SmallDisk.h"

using namespace edtest;

namespace {
// Returns the file's inode number from POSIX stat, or 0 when stat fails. A check before and after
// a save with equal results shows the file was not replaced by a different file under the same
// name.
ino_t inodeOf(const QString& path) {
  struct stat st {};
  return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : 0;
}
}  // namespace

TEST_F(EditorTest, APictureThatCannotBeLoadedClosesTheEditorWithAMessage) {
  // Runs twice: once with bytes that are no picture and once with an empty file. Each pass expects
  // the same outcome: a message, a closed editor, untouched bytes, no Temp.jpg and no snapshots.
  for (const QByteArray& bytes : {QByteArray("no picture at all"), QByteArray()}) {
    picture = pictures + "kaputt.jpg";
    ASSERT_TRUE(testsupport::writeBytes(picture, bytes));
    // The answer is queued before opening, so the message box that the failed load raises is
    // answered at once.
    prompter.answerMessage(kalvora::mrOk);
    openExisting(picture);
    // The message and the closing only show after pending events are processed, so the checks
    // below come after this call.
    QApplication::processEvents();
    ASSERT_GE(prompter.messageTexts().size(), 1);
    EXPECT_EQ(prompter.messageTexts().last(), QString::fromUtf8("Das Bild „kaputt.jpg“ kann nicht geladen werden: kein lesbares Bild."));
    EXPECT_FALSE(editor->isVisible());
    EXPECT_EQ(testsupport::readBytes(picture), bytes);
    EXPECT_FALSE(QFileInfo::exists(appDir + "Temp.jpg"));
    EXPECT_TRUE(snapshots().isEmpty());
  }
  // A missing file likewise.
  openExisting(pictures + "fehlt.jpg");
  QApplication::processEvents();
  EXPECT_FALSE(editor->isVisible());
  EXPECT_TRUE(prompter.messageTexts().last().contains(QString::fromUtf8("fehlt.jpg")));
}

TEST_F(EditorTest, SaveBackIntoAReadOnlyFolderKeepsEverything) {
  open("bild.png", makeImage(64, 48), px::kFormatPng);
  const QByteArray before = testsupport::readBytes(picture);
  click(editor->Image4);
  const QByteArray temp = testsupport::readBytes(appDir + "Temp.jpg");
  // The picture's own folder becomes read-only, readable by all (the test may run as root,
  // which drops to an ordinary user for the save).
  QFile::setPermissions(show.path(), QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup |
                                         QFile::ReadOther | QFile::ExeOther);
  // Two answers are queued in order: Yes to the question whether to save, then Ok to the message
  // that saving failed.
  prompter.answerMessage(kalvora::mrYes).answerMessage(kalvora::mrOk);
  {
    // Under root the folder's permissions would not stop the write. The privilege drop lasts only
    // for this close.
    testsupport::AsOrdinaryUser user;
    editor->close();
  }
  // Owner write permission comes back here, so the second close further down can succeed.
  QFile::setPermissions(show.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  EXPECT_TRUE(editor->isVisible());  // the edit is not lost
  ASSERT_EQ(prompter.messageTexts().size(), 2);
  EXPECT_TRUE(prompter.messageTexts()[1].contains(QString::fromUtf8("unverändert"))) << prompter.messageTexts()[1].toStdString();
  EXPECT_TRUE(prompter.messageTexts()[1].contains(picture)) << prompter.messageTexts()[1].toStdString();
  EXPECT_EQ(testsupport::readBytes(picture), before);
  EXPECT_EQ(testsupport::readBytes(appDir + "Temp.jpg"), temp);
  // The folder still holds only the picture, so the failed save left no temporary or partial file
  // beside it.
  EXPECT_EQ(QDir(show.path()).entryList(QDir::Files), QStringList{"bild.png"});
  // Once the folder can be written, Yes saves.
  prompter.answerMessage(kalvora::mrYes);
  editor->close();
  EXPECT_FALSE(editor->isVisible());
  // The picture was made 64 wide and 48 high, and it reads back 48 by 64. That shows the clicked
  // step turned it and the save went through.
  EXPECT_EQ(readPicture(picture).size(), QSize(48, 64));
}

TEST_F(EditorTest, ARealFullDiskAtSaveBackKeepsTheOriginal) {
  testsupport::SmallDisk disk(pictures + "klein");
  if (!disk.mounted()) GTEST_SKIP() << disk.reason();
  const QString onDisk = pictures + "klein/bild.jpg";
  ASSERT_TRUE(writePicture(onDisk, makeImage(320, 240), px::kFormatJpeg422));
  const QByteArray before = testsupport::readBytes(onDisk);
  const ino_t inode = inodeOf(onDisk);
  openExisting(onDisk);
  click(editor->Image6);
  // The disk is filled after the edit, so only the save-back meets the full disk.
  ASSERT_TRUE(disk.fill());
  prompter.answerMessage(kalvora::mrYes).answerMessage(kalvora::mrOk);
  editor->close();
  EXPECT_TRUE(editor->isVisible());  // the edit is not lost
  ASSERT_EQ(prompter.messageTexts().size(), 2);
  // The user reads that the disk is full, in the program's words, and which file it was.
  const QString message = prompter.messageTexts()[1];
  EXPECT_TRUE(message.contains(QString::fromUtf8("kein Platz mehr auf dem Datenträger"))) << message.toStdString();
  EXPECT_TRUE(message.contains(onDisk)) << message.toStdString();
  // The message must use the program's own German wording and not the system's English error text.
  EXPECT_FALSE(message.contains("No space left", Qt::CaseInsensitive)) << message.toStdString();
  EXPECT_EQ(testsupport::readBytes(onDisk), before);
  // The same inode and the same bytes mean the original file was neither rewritten nor replaced.
  EXPECT_EQ(inodeOf(onDisk), inode);
  // Only the picture and the file the filling left behind remain, so no partial copy was created.
  EXPECT_EQ(QDir(pictures + "klein").entryList(QDir::Files | QDir::Hidden), (QStringList{"bild.jpg", "filler"}));
  EXPECT_TRUE(QFileInfo::exists(appDir + "Temp.jpg"));
  // No discards the edit instead.
  prompter.answerMessage(kalvora::mrNo);
  editor->close();
  EXPECT_FALSE(editor->isVisible());
  EXPECT_EQ(testsupport::readBytes(onDisk), before);
}

// A disk mounted read-only and a picture without write rights are two causes, each told as
// itself; the picture and the edit stay either way.
TEST_F(EditorTest, SaveBackNamesAReadOnlyDiskApartFromAReadOnlyFile) {
  testsupport::SmallDisk disk(pictures + "klein");
  if (!disk.mounted()) GTEST_SKIP() << disk.reason();
  const QString onDisk = pictures + "klein/bild.jpg", fixed = pictures + "fest.jpg";
  ASSERT_TRUE(writePicture(onDisk, makeImage(320, 240), px::kFormatJpeg422));
  ASSERT_TRUE(writePicture(fixed, makeImage(320, 240), px::kFormatJpeg422));
  ASSERT_TRUE(disk.makeReadOnly());
  ASSERT_TRUE(QFile::setPermissions(fixed, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
  const struct {
    QString path;
    const char* reason;
    const char* notReason;
  } cases[] = {
      {onDisk, "der Datenträger ist schreibgeschützt", "die Datei ist schreibgeschützt"},
      {fixed, "die Datei ist schreibgeschützt", "der Datenträger ist schreibgeschützt"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path.toStdString());
    const QByteArray before = testsupport::readBytes(c.path);
    openExisting(c.path);
    click(editor->Image6);
    // The message count is taken before each case, because the prompter's list grows across both
    // passes.
    const qsizetype messages = prompter.messageTexts().size();
    prompter.answerMessage(kalvora::mrYes).answerMessage(kalvora::mrOk);
    editor->close();
    EXPECT_TRUE(editor->isVisible());  // the edit is not lost
    ASSERT_EQ(prompter.messageTexts().size(), messages + 2);
    const QString message = prompter.messageTexts().last();
    EXPECT_TRUE(message.contains(QString::fromUtf8(c.reason))) << message.toStdString();
    EXPECT_FALSE(message.contains(QString::fromUtf8(c.notReason))) << message.toStdString();
    EXPECT_TRUE(message.contains(c.path)) << message.toStdString();
    EXPECT_EQ(testsupport::readBytes(c.path), before);
    // No closes the editor without saving and leaves it ready for the next case.
    prompter.answerMessage(kalvora::mrNo);
    editor->close();
    EXPECT_FALSE(editor->isVisible());
  }
}

TEST_F(EditorTest, ExtremeSideRatios) {
  open("schmal.png", makeImage(1, 20000), px::kFormatPng);
  ASSERT_TRUE(editor->isVisible());
  EXPECT_EQ(view()->BitmapHeight(), 20000);
  // On a 1 by 20000 picture the zoom trackbar must sit at 2 or more.
  EXPECT_GE(editor->ZoomTrackBar->value(), 2);
  // The effect preview stays a sane size.
  click(editor->Image3);
  editor->Steps().EnsureWorkingCopy();
  editor->LoadPreviewIntoArt();
  // After the step the picture is 20000 by 1, and its preview is 199 by 1.
  EXPECT_EQ(editor->Art->Picture().size(), QSize(199, 1));
  click(editor->UndoImage);
  editor->Steps().EnsureWorkingCopy();
  editor->LoadPreviewIntoArt();
  // After undo the picture is back to 1 by 20000. Its preview is 199 by 2000, not a proportional
  // scale, so the preview's height is limited as well as its width.
  EXPECT_EQ(editor->Art->Picture().size(), QSize(199, 2000));
  click(editor->RedoImage);
  prompter.answerMessage(kalvora::mrYes);
  editor->close();
  // Exactly one message, the save question, shows that saving a 20000-pixel-wide picture raised no
  // error.
  EXPECT_TRUE(prompter.messageTexts().size() == 1) << prompter.messageTexts().join("|").toStdString();
  EXPECT_EQ(readPicture(picture).size(), QSize(20000, 1));
}

TEST_F(EditorTest, SaveBackKeepsTheFormatItsNameSays) {
  struct Case {
    const char* name;
    int format;          // as written
    const char* magic;   // first bytes after saving
  };
  // Each name is written in the format its extension names. After the save, the leading bytes show
  // whether that format was kept.
  for (const Case& c : {Case{"a.png", px::kFormatPng, "\x89PNG"}, Case{"b.bmp", px::kFormatBmp, "BM"},
                        Case{"c.tif", px::kFormatTiff, "II"}, Case{"d.gif", px::kFormatGif, "GIF8"},
                        Case{"e.jpeg", px::kFormatJpeg422, "\xFF\xD8"}}) {
    SCOPED_TRACE(c.name);
    open(c.name, makeImage(64, 48), c.format);
    click(editor->Image4);
    prompter.answerMessage(kalvora::mrYes);
    editor->close();
    ASSERT_FALSE(editor->isVisible());
    const QByteArray bytes = testsupport::readBytes(picture);
    EXPECT_TRUE(bytes.startsWith(c.magic)) << bytes.left(4).toHex().toStdString();
    const QImage saved = readPicture(picture);
    EXPECT_EQ(saved.size(), QSize(48, 64));
    // Lossless formats keep the pixels exactly; GIF keeps them within its palette.
    const double diff = meanDiff(saved, rotated(makeImage(64, 48), 90));
    if (c.format == px::kFormatPng || c.format == px::kFormatBmp || c.format == px::kFormatTiff) {
      EXPECT_EQ(diff, 0.0);
    } else {
      // The else branch covers both GIF and JPEG, so one bound of 12 covers palette loss and lossy
      // compression.
      EXPECT_LT(diff, 12.0);
    }
  }
}
