// The About box, the instructions, the tips and the products page.
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTextEdit>

#include "FakeOpener.h"
#include "ProductionFixture.h"
#include "fAbout.h"
#include "fAnweisung.h"
#include "fOpen.h"
#include "fTip.h"
#include "fWerbung.h"

using prodtest::ModalDriver;
using prodtest::ProductionTest;
using shelltest::writeText;

namespace {
// Adds nothing to the production fixture; each test below drives the real windows through the
// fixture's modal handlers, prompter answers and recorded opens.
class SmallWindowsTest : public ProductionTest {};
}  // namespace

TEST_F(SmallWindowsTest, TipsStepUntilTheLastAndCanBeSwitchedOff) {
  writeText(appDir + "tips/0001.tpp", "Erster Tipp");
  writeText(appDir + "tips/0002.tpp", "Zweiter Tipp");
  QStringList seen;
  bool enabledAtEnd = true;
  // Reads the memo before and after each of two Next clicks: with only two tips the second click
  // finds no further one, so the text repeats and the button ends disabled.
  modal.handlers["TipForm"] = [&](QWidget* w) {
    auto* tip = static_cast<TTipForm*>(w);
    seen << tip->Memo1->toPlainText();
    tip->NextTipBitBtn->click();
    seen << tip->Memo1->toPlainText();
    tip->NextTipBitBtn->click();
    seen << tip->Memo1->toPlainText();
    enabledAtEnd = tip->NextTipBitBtn->isEnabled();
    tip->CheckBox1->setChecked(true);
    tip->CloseBitBtn->click();
  };
  // The NoTip.ini checked afterwards can then only come from closing the tip window with its box
  // ticked, and it must be an empty file.
  mf->TipsCheckBox->setChecked(true);
  mf->TipsCheckBoxClick();  // ticked: deletes NoTip.ini first
  EXPECT_EQ(seen, (QStringList{"Erster Tipp", "Zweiter Tipp", "Zweiter Tipp"}));
  EXPECT_FALSE(enabledAtEnd);
  EXPECT_TRUE(QFileInfo(appDir + "NoTip.ini").isFile());
  EXPECT_EQ(QFileInfo(appDir + "NoTip.ini").size(), 0);
  EXPECT_EQ(TipForm->windowTitle(), GetLanguageText(4803));
}

TEST_F(SmallWindowsTest, TipsShowOncePerStartOnActivation) {
  QFile::remove(appDir + "NoTip.ini");
  // Without NoTip.ini the first activation shows the tips; the second must not, so the modal
  // driver records one TipForm and no more.
  mf->FormActivate();
  mf->FormActivate();
  EXPECT_EQ(modal.shown, QStringList{"TipForm"});
}

TEST_F(SmallWindowsTest, AboutBoxOpensThePagesAndReportsARefusal) {
  AboutBox->URLLabelClick();
  AboutBox->MailLabelClick();
  EXPECT_EQ(prodtest::g_opened, (QStringList{ProductPageAddress, "mailto:" + ContactMailAddress}));
  EXPECT_TRUE(prompter.messageTexts().isEmpty());
  // From here every open is refused: the About box's update button and the Update menu entry both
  // try the product page, so the same message comes twice.
  prodtest::g_openResult = false;
  AboutBox->UpdateButtonClick();
  mf->Update1Click();
  // A web address that nothing opens is named, in German, with the missing browser.
  EXPECT_EQ(prompter.messageTexts(), QStringList(2, GetLanguageText(14007) + "\n" + ProductPageAddress));
  // A refused mail link uses its own text and names the bare address, without the mailto prefix
  // the earlier successful open carried.
  AboutBox->MailLabelClick();
  EXPECT_EQ(prompter.messageTexts().value(2), GetLanguageText(14009) + "\n" + ContactMailAddress);
  EXPECT_TRUE(GetLanguageText(14007).startsWith(QString::fromUtf8("Die Internetseite konnte nicht geöffnet werden")));
  // Only this menu entry shows the About box modally; the label clicks before it called its
  // handlers without opening it.
  mf->Info1Click();
  EXPECT_EQ(modal.shown, QStringList{"AboutBox"});
  EXPECT_EQ(AboutBox->VersionLabel->text(), VersionText);
}

// The rights line in the user's language.
TEST_F(SmallWindowsTest, TheAboutBoxSaysItsRightsInTheUsersLanguage) {
  EXPECT_EQ(AboutBox->Copyright->text(), QString::fromUtf8("© Tessaro. Alle Rechte vorbehalten."));
  // The language is taken when the windows are made, so they are torn down, the setting changed
  // and loaded, and the windows built again; mf is set once more so later steps reach the rebuilt
  // main form.
  DestroyWindows();
  setSetting("Language", "ENGLISH");
  LoadLanguage();
  CreateWindows();
  mf = MainForm;
  EXPECT_EQ(AboutBox->windowTitle(), "Slidora");
  EXPECT_EQ(AboutBox->Copyright->text(), QString::fromUtf8("© Tessaro. All rights reserved."));
}

TEST_F(SmallWindowsTest, InstructionsOpenTheBurningHelpAndReturnToTheFirstStep) {
  writeText(appDir + "help/vcd.html", "<html></html>");
  AnweisungForm->NeroBitBtnClick();
  EXPECT_EQ(prodtest::g_opened, QStringList{appDir + "help/vcd.html"});
  // Refused, the burning help names the page path with a text of its own, different from the web
  // address message.
  prodtest::g_openResult = false;
  AnweisungForm->NeroBitBtnClick();
  EXPECT_EQ(prompter.messageTexts(), QStringList{GetLanguageText(14006) + "\n" + appDir + "help/vcd.html"});
  // The second page is made visible first, since closing the instructions with OK is expected to
  // leave the main window on it.
  mf->PageControl1->setTabVisible(1, true);
  modal.handlers["AnweisungForm"] = [](QWidget* w) { static_cast<TAnweisungForm*>(w)->OkBitBtn->click(); };
  EXPECT_EQ(AnweisungForm->ShowModal(), kalvora::mrOk);
  EXPECT_EQ(mf->PageControl1->currentIndex(), 1);
  EXPECT_EQ(AnweisungForm->windowTitle(), GetLanguageText(4626));
}

// The desktop's opener starts but then finds no browser that runs: "Anleitung" and the web
// addresses say so, as when nothing could be started at all.
TEST_F(SmallWindowsTest, InstructionsAndAddressesSayWhenTheOpenerGivesUp) {
  writeText(appDir + "help/vcd.html", "<html></html>");
  // With the hook cleared, opening takes the program's own path and reaches the fake opener, which
  // records both requests before giving up.
  SetShellOpenHook(nullptr);
  testsupport::FakeOpener opener(3);
  AnweisungForm->show();
  AnweisungForm->NeroBitBtn->click();
  // The refusal comes only after the opener gives up, so the test waits for the message count
  // rather than checking right after the click.
  KV_WAIT_FOR(prompter.messageTexts().size() == 1, 60000);
  EXPECT_EQ(prompter.messageTexts().first(), GetLanguageText(14006) + "\n" + appDir + "help/vcd.html");
  AnweisungForm->hide();
  AboutBox->URLLabelClick();
  KV_WAIT_FOR(prompter.messageTexts().size() == 2, 60000);
  EXPECT_EQ(prompter.messageTexts().last(), GetLanguageText(14007) + "\n" + ProductPageAddress);
  EXPECT_EQ(opener.asked(), (QStringList{appDir + "help/vcd.html", ProductPageAddress}));
}

// A web address in either list of the main window opens through the program's opener, which
// says so when the opener gives up.
TEST_F(SmallWindowsTest, ALinkInTheListsOpensThroughTheProgramsOpener) {
  SetShellOpenHook(nullptr);
  testsupport::FakeOpener opener(3);
  const QString address = "http://example.org/seite";
  int told = 0;
  // The same link text goes into both lists, so each must open it and each refusal adds one
  // message.
  for (MarkupListBoxControl* list : {mf->FileListBox, mf->DiashowListBox}) {
    SCOPED_TRACE(list->objectName().toStdString());
    list->Clear();
    list->Add("Seite <A href=\"" + address + "\">hier</A>");
    mf->show();
    list->scrollToItem(list->item(0));
    const QRect item = list->ItemRect(0);
    QPoint at;
    // Scans along the item's middle row for the first point whose anchor is the address, since
    // where the link lands depends on the text layout.
    for (int x = item.left(); x <= item.right() && at.isNull(); ++x)
      if (list->AnchorAt(QPoint(x, item.center().y())) == address) at = QPoint(x, item.center().y());
    ASSERT_FALSE(at.isNull());
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
    // told holds the messages expected so far, so the wait for the second list is on the second
    // message.
    ++told;
    KV_WAIT_FOR(prompter.messageTexts().size() == told, 20000);
    EXPECT_EQ(prompter.messageTexts().last(), GetLanguageText(14007) + "\n" + address);
  }
  EXPECT_EQ(opener.asked(), (QStringList{address, address}));
}

TEST_F(SmallWindowsTest, ProductsPageWritesItsMarkerWhenTicked) {
  QFile::remove(appDir + "NoWer.ini");
  modal.handlers["WerbungForm"] = [](QWidget* w) {
    static_cast<TWerbungForm*>(w)->CheckBox1->setChecked(true);
    w->close();
  };
  WerbungForm->ShowModal();
  EXPECT_TRUE(QFileInfo(appDir + "NoWer.ini").isFile());
  // The first push button the products page holds is taken as its link button; one click must
  // record exactly one open.
  auto* more = WerbungForm->findChildren<QPushButton*>().value(0);
  ASSERT_NE(more, nullptr);
  more->click();
  EXPECT_EQ(prodtest::g_opened.size(), 1);
}

TEST_F(SmallWindowsTest, ProductsPageClosesWithItsOwnButtonOrEscape) {
  QFile::remove(appDir + "NoWer.ini");
  modal.handlers["WerbungForm"] = [](QWidget* w) {
    auto* close = w->findChild<QPushButton*>("CloseBitBtn");
    ASSERT_NE(close, nullptr);
    EXPECT_EQ(close->text(), QString::fromUtf8("Schließen"));
    EXPECT_TRUE(close->isVisible());
    close->click();
  };
  // Closed with its own button and the box left unticked, the page returns mrOk and writes no
  // marker.
  EXPECT_EQ(WerbungForm->ShowModal(), kalvora::mrOk);
  EXPECT_FALSE(QFileInfo(appDir + "NoWer.ini").exists());
  modal.handlers["WerbungForm"] = [](QWidget* w) {
    static_cast<TWerbungForm*>(w)->CheckBox1->setChecked(true);
    // Escape with the box ticked must still write the marker, just as the button does.
    QTest::keyClick(w, Qt::Key_Escape);
  };
  WerbungForm->ShowModal();
  EXPECT_FALSE(WerbungForm->isVisible());
  // Escape closed it, not the driver cancelling what was left open.
  EXPECT_TRUE(modal.leftOpen.isEmpty()) << modal.leftOpen.join(",").toStdString();
  EXPECT_TRUE(QFileInfo(appDir + "NoWer.ini").isFile());
}

TEST_F(SmallWindowsTest, OpenFormTextsFollowItsMode) {
  // The labels are set on activation, so each change of Mode is followed by another FormActivate
  // before the texts are read.
  OpenForm->Mode = 1;
  OpenForm->FormActivate();
  EXPECT_EQ(OpenForm->DoLabel->text(), GetLanguageText(4205));
  EXPECT_EQ(OpenForm->OpenBitBtn->text(), GetLanguageText(4206));
  OpenForm->Mode = 0;
  OpenForm->FormActivate();
  EXPECT_EQ(OpenForm->DoLabel->text(), GetLanguageText(4203));
  EXPECT_EQ(OpenForm->windowTitle(), GetLanguageText(4202));
}
