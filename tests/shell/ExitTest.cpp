// The settings handlers and the end of the program.
#include <QComboBox>
#include <QLineEdit>
#include <QSpinBox>
#include <QTabWidget>

#include "Drives.h"
#include "ProductionFixture.h"

using prodtest::ProductionTest;
using shelltest::writeText;

namespace {
// Uses ProductionTest unchanged; the separate name only groups these tests.
class ExitTest : public ProductionTest {};
}  // namespace

TEST_F(ExitTest, SecondsAreNormalisedWhenTheEditIsLeft) {
  const struct {
    const char* typed;
    const char* expected;
  } cases[] = {{"2,5", "2"}, {"4.7", "4"}, {"abc", "3"}, {"", "3"}, {"7", "7"}, {"0", "3"}, {"-4", "3"},
               {"99999999999", "3"}, {" 6 ", "6"}};
  // SecEditExit keeps the leading digits ("2,5" gives 2, " 6 " gives 6). Text that is empty,
  // non-numeric, zero, negative or too large for an int becomes 3. The edit and FSecondsPerPicture
  // always agree.
  for (const auto& c : cases) {
    mf->SecEdit->setText(QString::fromUtf8(c.typed));
    mf->SecEditExit();
    EXPECT_EQ(mf->SecEdit->text().toStdString(), c.expected) << c.typed;
    EXPECT_EQ(mf->FSecondsPerPicture.toStdString(), c.expected) << c.typed;
  }
}

TEST_F(ExitTest, NumbersAreClamped) {
  // The shipped Effects.ini has 127 lines.
  mf->SpinEdit1->setValue(200);
  // The maximum equals the line count of the shipped Effects.ini, and FEffectNumber follows the
  // clamped value.
  EXPECT_EQ(mf->SpinEdit1->value(), 127);
  EXPECT_EQ(mf->FEffectNumber, 127);
  mf->SpinEdit2->setValue(5000);
  // The text offset is held to the range 0 to 750.
  EXPECT_EQ(mf->FTextOffset, 750);
  mf->SpinEdit2->setValue(-3);
  EXPECT_EQ(mf->FTextOffset, 0);
}

TEST_F(ExitTest, ColoursComeFromTheColourDialog) {
  const QColor text = mf->FTextColor;
  // Answers are used in order: the background dialog gets yellow and the text dialog is cancelled,
  // so the text colour keeps its old value.
  prompter.answerColor(QColor(Qt::yellow)).answerColor(std::nullopt);
  mf->BKGColorButtonClick();
  mf->TextcolorButtonClick();
  EXPECT_EQ(mf->FBackgroundColor, QColor(Qt::yellow));
  EXPECT_EQ(mf->BKGColorPanel->palette().color(QPalette::Window), QColor(Qt::yellow));
  EXPECT_EQ(mf->FTextColor, text);
}

TEST_F(ExitTest, NoToTheDriveChangeRestoresTheArchiveDrive) {
  testsupport::TempFolder other;
  // Selects a second drive entry pointing at a temporary folder, so a drive change is pending.
  mf->DriveComboBox1->addItem(other.path(), other.path());
  mf->DriveComboBox1->setCurrentIndex(mf->DriveComboBox1->count() - 1);
  mf->FDriveChanged = true;
  mf->Allgemein1Click();
  // Allgemein1Click opens settings tab 4.
  EXPECT_EQ(mf->PageControl1->currentIndex(), 4);
  // Answering No to question 10021 returns to the home drive, clears the flag and hides tab 4.
  prompter.answerMessage(kalvora::mrNo);
  mf->Uebernehmen2BitBtnClick();
  EXPECT_TRUE(DriveIsHome(mf->FDrive)) << mf->FDrive.toStdString();
  EXPECT_FALSE(mf->FDriveChanged);
  EXPECT_FALSE(mf->PageControl1->isTabVisible(4));
  EXPECT_EQ(prompter.messageTexts(), QStringList{GetLanguageText(10021)});
}

TEST_F(ExitTest, YesToTheDriveChangeEndsTheProgram) {
  mf->FDriveChanged = true;
  prompter.answerMessage(kalvora::mrYes);
  mf->Uebernehmen2BitBtnClick();
  // Yes is followed by message 10022 and then the main window hides.
  EXPECT_EQ(prompter.messageTexts(), (QStringList{GetLanguageText(10021), GetLanguageText(10022)}));
  EXPECT_TRUE(mf->isHidden());
}

TEST_F(ExitTest, ClosingCleansUpTheTemporaryFiles) {
  makeSlideshow("Archive_0003", "Drei", {"a.jpg"});
  mf->OpenArchive("Archive_0003");
  // A thumbnail whose picture does not exist; closing removes it and keeps the real picture.
  writeText(root + "Archive_0003/_THUMB_gone.jpg", "orphan");
  for (const char* f : {"UNDO1.jpg", "UNDO22.jpg", "Temp.jpg", "prev.jpg", "Print.txt", "thumbs/x.jpg",
                        "temppic/y.jpg"})
    writeText(appDir + f, "tmp");
  // UNDO1.jpg is made read-only for its owner, yet closing still removes it.
  QFile::setPermissions(appDir + "UNDO1.jpg", QFile::ReadOwner);
  // Without NoWer.ini, closing shows WerbungForm exactly once.
  QFile::remove(appDir + "NoWer.ini");
  mf->close();
  EXPECT_EQ(modal.shown, QStringList{"WerbungForm"});
  for (const char* f : {"UNDO1.jpg", "UNDO22.jpg", "Temp.jpg", "prev.jpg", "Print.txt", "thumbs/x.jpg",
                        "temppic/y.jpg"})
    EXPECT_FALSE(QFileInfo::exists(appDir + f)) << f;
  EXPECT_FALSE(QFileInfo::exists(root + "Archive_0003/_THUMB_gone.jpg"));
  EXPECT_TRUE(QFileInfo(root + "Archive_0003/a.jpg").isFile());
  EXPECT_TRUE(QFileInfo(appDir + "Generator.ini").isFile());
  // A second FormClose after close() shows no further window.
  mf->FormClose();  // once only
  EXPECT_EQ(modal.shown, QStringList{"WerbungForm"});
}

// The English program closes as the German one does, without the products page.
TEST_F(ExitTest, NoProductsPageInEnglish) {
  DestroyWindows();
  setSetting("Language", "ENGLISH");
  QFile::remove(appDir + "NoWer.ini");
  LoadLanguage();
  CreateWindows();
  // CreateWindows built a new MainForm after the language change, so mf is taken again.
  mf = MainForm;
  mf->show();
  writeText(appDir + "Temp.jpg", "tmp");
  EXPECT_TRUE(mf->close());
  EXPECT_TRUE(mf->isHidden());
  EXPECT_FALSE(QFileInfo::exists(appDir + "Temp.jpg"));
  // No window is shown on close even though NoWer.ini is absent.
  EXPECT_TRUE(modal.shown.isEmpty());
}
