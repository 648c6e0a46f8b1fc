// Every window of the program is created once, in the fixed start-up order.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QDialogButtonBox>
#include <QHash>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>

#include "FlatMenu.h"
#include "Form.h"
#include "Language.h"
#include "QtTranslations.h"
#include "ScriptedPrompter.h"
#include "Start.h"
#include "SystemInfo.h"
#include "TestSupport.h"
#include "Windows.h"
#include "fCheckAudio.h"
#include "fMain.h"
#include "fWizardMake.h"

TEST(Windows, EveryWindowIsCreatedOnceInTheStartUpOrder) {
  testsupport::FakeHome home;
  testsupport::TempFolder app;
  for (const char* f : {"Generator.ini", "Language.ini", "Effects.ini"})
    QFile::copy(QString(KALVORA_SOURCE_DIR) + "/data/" + f, app.path() + "/" + f);
  // The player the build puts into the program folder: without it the start says it is missing.
  ASSERT_TRUE(QDir().mkpath(app.path() + "/diashow"));
  ASSERT_TRUE(testsupport::writeBytes(app.path() + "/diashow/Slidoplay", "#!/bin/sh\n"));
  qputenv("KALVORA_APPDIR", app.path().toUtf8());
  ResetWindowsInfo();
  kalvora::ScriptedPrompter prompter;
  kalvora::PrompterScope scope(prompter);
  LoadLanguage();
  CreateWindows();
  ASSERT_NE(MainForm, nullptr);
  // The main window's menus take the flat look with its stored settings (11-pixel font).
  auto* flat = MainForm->findChild<TFlatMenu*>("FlatMenu1");
  ASSERT_NE(flat, nullptr);
  EXPECT_TRUE(flat->Active());
  EXPECT_EQ(flat->Font.pixelSize(), 11);
  const QStringList classes = {
      "TMainForm", "TAboutBox", "TOpenForm", "TNewForm", "TNoDriverForm", "TMakeWizzard", "TDVDForm",
      "TDVDWizardForm", "TQRThumbnailForm", "TTipForm", "THTMLForm", "TWaveForm", "TCheckAudioForm",
      "TWerbungForm", "TExportForm", "TAnweisungForm", "TPrintSizeWizard", "TBildbeaerbeitungForm",
      "TPicEffectsForm", "TPainterEffectsF", "TSizeForm", "TZuschneidenTipForm2", "TBetrachterForm",
      "TPrintSelectForm", "TZuschneidenTipForm", "TVerschiebenTipForm", "TQRListA5Form", "TQRListForm",
      "TOnlineFotoForm", "TTextForm", "TRahmenForm"};
  // The order as it happened: every window but the main one is a TForm and noted as it is made.
  EXPECT_EQ(QString(MainForm->metaObject()->className()), classes[0]);
  QStringList instances;
  for (const QString& c : classes.mid(1)) instances << (c == "TPainterEffectsF" ? "PainterEffectsF" : c.mid(1));
  EXPECT_EQ(CreatedFormNames().join(' ').toStdString(), instances.join(' ').toStdString());
  // Each window is a top-level window named by its instance.
  QHash<QString, QWidget*> byName;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (dynamic_cast<TForm*>(w)) byName.insert(w->objectName(), w);
  for (int i = 1; i < classes.size(); ++i) {
    QWidget* w = byName.value(instances[i - 1]);
    ASSERT_NE(w, nullptr) << instances[i - 1].toStdString();
    EXPECT_EQ(QString(w->metaObject()->className()), classes[i]);
    EXPECT_TRUE(w->isWindow());
  }
  // The main window holds the windows above shell/ by interface: each link is that window.
  const WindowLinks& links = MainForm->Links;
  const std::pair<const TForm*, const char*> linked[] = {
      {links.audioInfo, "CheckAudioForm"},      {links.productionWizard, "MakeWizzard"},
      {links.exportChoice, "ExportForm"},       {links.gallery, "HTMLForm"},
      {links.listA4, "QRListForm"},             {links.listA5, "QRListA5Form"},
      {links.thumbnails, "QRThumbnailForm"},    {links.missingRipper, "NoDriverForm"},
      {links.printSelect, "PrintSelectForm"},   {links.printSize, "PrintSizeWizard"},
      {links.onlineOrder, "OnlineFotoForm"},    {links.dvdWizard, "DVDWizardForm"},
      {links.cropTip, "ZuschneidenTipForm2"},   {links.pictureEditor, "BildbeaerbeitungForm"}};
  for (const auto& [link, name] : linked) {
    ASSERT_NE(link, nullptr) << name;
    EXPECT_EQ(link, byName.value(QString::fromLatin1(name))) << name;
  }
  // The wizard's choice as the main window reads and sets it is the radio button the user ticks.
  const std::pair<Production, QRadioButton*> choices[] = {
      {Production::Pc, MakeWizzard->PCRadioButton},
      {Production::Dvd, MakeWizzard->DVDRadioButton},
      {Production::PrintSelected, MakeWizzard->PrintRadioButton},
      {Production::PrintAll, MakeWizzard->PrintAllRadioButton},
      {Production::Thumbnails, MakeWizzard->ThumbnailRadioButton},
      {Production::Viewer, MakeWizzard->BetrachterRadioButton},
      {Production::PhotoOrder, MakeWizzard->FotoEntwickungRadioButton},
      {Production::PhotoLab, MakeWizzard->FotoLaborRadioButton},
      {Production::CdRom, MakeWizzard->CDROMRadioButton},
      {Production::Gallery, MakeWizzard->HTMLRadioButton},
      {Production::Screensaver, MakeWizzard->ScreenSaverRadioButton}};
  for (const auto& [what, radio] : choices) {
    radio->setChecked(true);
    for (const auto& [other, button] : choices)
      EXPECT_EQ(links.productionWizard->Chosen(other), other == what) << radio->objectName().toStdString();
  }
  for (const auto& [what, radio] : choices) {
    links.productionWizard->Choose(what);
    EXPECT_TRUE(radio->isChecked()) << radio->objectName().toStdString();
  }
  EXPECT_TRUE(prompter.messageTexts().isEmpty()) << prompter.messageTexts().join("|").toStdString();
  DestroyWindows();
  EXPECT_EQ(MainForm, nullptr);
  EXPECT_EQ(MakeWizzard, nullptr);
  EXPECT_TRUE(CreatedFormNames().isEmpty());
  qunsetenv("KALVORA_APPDIR");
}

// The start sequence of main() gives Qt's own dialogs the program's language: a standard message
// box's Cancel button says "Abbrechen" (Qt's German catalogue, qt6-translations-l10n) in German and
// "Cancel" in English.
TEST(Windows, TheStartSequenceGivesQtsOwnDialogsTheProgramsLanguage) {
  const struct {
    const char* setting;
    const char* cancel;
  } cases[] = {{"GERMAN", "Abbrechen"}, {"ENGLISH", "Cancel"}};
  for (const auto& c : cases) {
    testsupport::FakeHome home;
    testsupport::TempFolder app;
    for (const char* f : {"Language.ini", "Effects.ini"})
      ASSERT_TRUE(QFile::copy(QString(KALVORA_SOURCE_DIR) + "/data/" + f, app.path() + "/" + f));
    QByteArray generator = testsupport::readBytes(QString(KALVORA_SOURCE_DIR) + "/data/Generator.ini");
    generator.replace("Language=GERMAN", QByteArray("Language=") + c.setting);
    ASSERT_TRUE(testsupport::writeBytes(app.path() + "/Generator.ini", generator));
    qputenv("KALVORA_APPDIR", app.path().toUtf8());
    ResetWindowsInfo();
    kalvora::ScriptedPrompter prompter;
    kalvora::PrompterScope scope(prompter);
    StartProgram();
    ASSERT_NE(MainForm, nullptr);
    QMessageBox box;
    box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
    ASSERT_NE(box.button(QMessageBox::Cancel), nullptr);
    EXPECT_EQ(box.button(QMessageBox::Cancel)->text().remove('&').toStdString(), c.cancel) << c.setting;
    DestroyWindows();
    InstallQtTranslations("ENGLISH");  // the next case and test start without Qt's German texts
    qunsetenv("KALVORA_APPDIR");
  }
}
