// Generator.ini into the controls and back, and the player's Settings.ini.
#include <QCheckBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTest>

#include "Colors.h"
#include "ShellFixture.h"

using shelltest::ShellTest;

// Each case writes or removes one key of Generator.ini, starts a new window and checks one box.
// The table shows that each key has its own rule. Fullscreen "false" and Manuell "FALSE" untick,
// while "no", "x" and a missing key tick. PictureTextVisible and FileNameVisible tick on "True"
// and "tRUE" but not on "yes" or a missing key. PrintPreview unticks on "True" but ticks on "TRUE"
// and when missing.
TEST_F(ShellTest, SettingsValuesFollowTheirComparisonRules) {
  struct Case {
    const char* key;
    const char* value;  // nullptr: key removed
    QCheckBox* TMainForm::*box;
    bool ticked;
  };
  const Case cases[] = {
      {"Fullscreen", "false", &TMainForm::FullscreenCheckBox, false},
      {"Fullscreen", "no", &TMainForm::FullscreenCheckBox, true},
      {"Fullscreen", nullptr, &TMainForm::FullscreenCheckBox, true},
      {"Manuell", "FALSE", &TMainForm::ManuellCheckBox, false},
      {"Manuell", "x", &TMainForm::ManuellCheckBox, true},
      {"PictureTextVisible", "True", &TMainForm::TextCheckBox, true},
      {"PictureTextVisible", "yes", &TMainForm::TextCheckBox, false},
      {"FileNameVisible", "tRUE", &TMainForm::PictureNameCheckBox, true},
      {"FileNameVisible", nullptr, &TMainForm::PictureNameCheckBox, false},
      {"StopDiashowAtEnd", "false", &TMainForm::EndlessPlayCheckBox, true},
      {"StopDiashowAtEnd", nullptr, &TMainForm::EndlessPlayCheckBox, false},
      {"PrintPreview", "True", &TMainForm::PrintPreviewCheckBox, false},
      {"PrintPreview", "TRUE", &TMainForm::PrintPreviewCheckBox, true},
      {"PrintPreview", nullptr, &TMainForm::PrintPreviewCheckBox, true},
  };
  for (const Case& c : cases) {
    {
      // The IniFile lives only inside this block, so it is destroyed before start() reads the same
      // file.
      kalvora::IniFile ini(appDir + "Generator.ini");
      if (c.value) ini.writeString("SETTINGS", c.key, c.value);
      else ini.deleteKey("SETTINGS", c.key);
    }
    start();
    EXPECT_EQ((form.get()->*c.box)->isChecked(), c.ticked) << c.key << "=" << (c.value ? c.value : "(missing)");
    // Destroying the window after each case makes the next start() build a window from that case's
    // file alone.
    form.reset();
  }
}

// Only the exact values "ON" and "RANDOM" select those buttons. Lowercase "on" and an empty value
// both end on OFF. The effect panel is visible only when ON is ticked.
TEST_F(ShellTest, EffectModeIsComparedExactly) {
  struct Case {
    const char* value;
    bool off, on, random;
  };
  const Case cases[] = {{"ON", false, true, false}, {"RANDOM", false, false, true}, {"OFF", true, false, false},
                        {"on", true, false, false}, {"", true, false, false}};
  for (const Case& c : cases) {
    setSetting("EffectMode", c.value);
    start();
    EXPECT_EQ(form->OFFRadioButton->isChecked(), c.off) << c.value;
    EXPECT_EQ(form->ONRadioButton->isChecked(), c.on) << c.value;
    EXPECT_EQ(form->RNDRadioButton->isChecked(), c.random) << c.value;
    EXPECT_EQ(!form->EffectPanel->isHidden(), c.on) << c.value;
    form.reset();
  }
}

TEST_F(ShellTest, ManualChangeShowsOnlyInFullScreen) {
  // The Manuell box starts hidden while Fullscreen is off. Clicking Fullscreen on the running
  // window shows it, so its visibility follows the box, not only the loaded setting.
  setSetting("Fullscreen", "FALSE");
  start();
  EXPECT_TRUE(form->ManuellCheckBox->isHidden());
  form->FullscreenCheckBox->click();
  EXPECT_FALSE(form->ManuellCheckBox->isHidden());
}

// "7,5" stays text with its comma in both the field and the edit. A colour number holds red in its
// lowest byte: 255 is red and $00FF0000 is blue. The non-numeric "abc" loads as offset 0.
TEST_F(ShellTest, NumbersAndTextsLoadIntoFieldsAndControls) {
  setSetting("DefaultTime", "7,5");
  setSetting("BKGColor", "255");         // red in the class library's colour numbers
  setSetting("TextColor", "$00FF0000");  // blue
  setSetting("TextOffset", "abc");
  setSetting("Effect", "3");
  start();
  EXPECT_EQ(form->FSecondsPerPicture, "7,5");
  EXPECT_EQ(form->SecEdit->text(), "7,5");
  EXPECT_EQ(form->FBackgroundColor, QColor(255, 0, 0));
  EXPECT_EQ(form->FTextColor, QColor(0, 0, 255));
  EXPECT_EQ(form->FTextOffset, 0);
  EXPECT_EQ(form->FEffectNumber, 3);
  EXPECT_EQ(form->SpinEdit1->value(), 3);
  // Changing SpinEdit2 writes straight through to FTextOffset.
  form->SpinEdit2->setValue(120);
  EXPECT_EQ(form->FTextOffset, 120);
}

// Language has no control here yet is written back unchanged. With Fullscreen unticked, Manuell is
// saved as "FALSE" although its box was ticked. Drive is written empty.
TEST_F(ShellTest, SaveWritesTheSettingsAndKeepsTheLanguage) {
  setSetting("Language", "GERMAN");
  start();
  form->FullscreenCheckBox->setChecked(false);
  form->ManuellCheckBox->setChecked(true);
  form->EndlessPlayCheckBox->setChecked(true);
  form->TextCheckBox->setChecked(true);
  form->PictureNameCheckBox->setChecked(false);
  form->RNDRadioButton->setChecked(true);
  form->PrintPreviewCheckBox->setChecked(false);
  form->FBackgroundColor = QColor(0, 0, 255);
  form->FTextColor = QColor(1, 2, 3);
  form->FSecondsPerPicture = "6";
  form->FSourceFolder = "/pictures/";
  form->FEffectNumber = 9;
  form->FTextOffset = 33;
  form->SaveGeneratorSettings();
  const kalvora::IniFile ini(appDir + "Generator.ini");
  // Blue QColor(0,0,255) saves as 0xFF0000 (16711680), and QColor(1,2,3) saves as 0x030201
  // (197121).
  const QList<QPair<QString, QString>> expected = {
      {"Language", "GERMAN"}, {"DefaultTime", "6"}, {"StopDiashowAtEnd", "FALSE"}, {"Fullscreen", "FALSE"},
      {"Manuell", "FALSE"},   {"PictureTextVisible", "TRUE"}, {"FileNameVisible", "FALSE"},
      {"BKGColor", QString::number(0xFF0000)}, {"TextColor", QString::number(0x030201)},  // blue, green, red from the top byte down
      {"EffectMode", "RANDOM"}, {"Effect", "9"}, {"TextOffset", "33"}, {"PrintPreview", "FALSE"},
      {"SourcePicturesPath", "/pictures/"}, {"Drive", ""}};
  for (const auto& [key, value] : expected) EXPECT_EQ(ini.readString("SETTINGS", key), value) << key.toStdString();
  // A second start reads back what was saved.
  form.reset();
  // A fresh window must read back the exact values written above.
  start();
  EXPECT_FALSE(form->FullscreenCheckBox->isChecked());
  EXPECT_TRUE(form->RNDRadioButton->isChecked());
  EXPECT_EQ(form->FBackgroundColor, QColor(0, 0, 255));
  EXPECT_EQ(form->FSecondsPerPicture, "6");
}

// The player's Settings.ini gets Fullscreen inverted: TRUE in Generator.ini becomes FALSE there.
// Manuell, EffectMode and Effect are copied as set, and the shipped Speed=3 survives the write.
TEST_F(ShellTest, PlayerSettingsInvertFullscreenAndKeepTheOtherKeys) {
  start();
  form->FullscreenCheckBox->setChecked(true);
  form->ManuellCheckBox->setChecked(true);
  form->ONRadioButton->setChecked(true);
  form->FEffectNumber = 12;
  form->SaveGeneratorSettings();
  form->WritePlayerSettings();
  const kalvora::IniFile player(form->FArchiveRoot + "Settings.ini");
  EXPECT_EQ(player.readString("SETTINGS", "Fullscreen"), "FALSE");
  EXPECT_EQ(player.readString("SETTINGS", "Manuell"), "TRUE");
  EXPECT_EQ(player.readString("SETTINGS", "EffectMode"), "ON");
  EXPECT_EQ(player.readString("SETTINGS", "Effect"), "12");
  EXPECT_EQ(player.readString("SETTINGS", "Speed"), "3");  // shipped key kept
  // Generator.ini keeps TRUE, so the inversion happens only in the player's file.
  EXPECT_EQ(kalvora::IniFile(appDir + "Generator.ini").readString("SETTINGS", "Fullscreen"), "TRUE");
}

// In the four cases, a kept folder opens as saved, and one saved without its slash opens at the
// slashed form and is saved with it. A folder that is gone opens the fallback yet keeps its saved
// path. An empty value opens the fallback and stays empty.
TEST_F(ShellTest, TheLastPictureFolderIsWhereThePictureDialogOpensAfterARestart) {
  const QString kept = home() + "Urlaub 2025/";
  QDir().mkpath(kept);
  struct Case {
    const char* what;
    QString saved;       // SourcePicturesPath before the start
    QString opensAt;     // the dialog's folder
    QString savedAgain;  // kept as every folder of the settings is, with its closing slash
  };
  const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
  // The fallback is the user's pictures folder when it exists, else the home folder.
  const QString fallback = QFileInfo(pictures).isDir() ? pictures : QDir::homePath();
  const Case cases[] = {{"kept folder", kept, kept, kept},
                        {"kept without its slash", home() + "Urlaub 2025", kept, kept},
                        {"folder gone since", home() + "Weg/", fallback, home() + "Weg/"},
                        {"nothing kept", "", fallback, ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    setSetting("SourcePicturesPath", c.saved);
    start();
    // Counting questions before the click lets the check see exactly one new question.
    const size_t asked = prompter.questions().size();
    QTest::mouseClick(form->OpenBitBtn, Qt::LeftButton);  // cancelled
    ASSERT_EQ(prompter.questions().size(), asked + 1);
    EXPECT_EQ(prompter.questions().back().what, "openFile");
    // cleanPath on both sides keeps a closing slash from deciding the comparison.
    EXPECT_EQ(QDir::cleanPath(prompter.questions().back().text), QDir::cleanPath(c.opensAt));
    // Saved again, though nothing was read.
    form->SaveGeneratorSettings();
    // Saving after a cancelled dialog must still write the folder that was loaded.
    EXPECT_EQ(kalvora::IniFile(appDir + "Generator.ini").readString("SETTINGS", "SourcePicturesPath"), c.savedAgain);
    form.reset();
  }
}
