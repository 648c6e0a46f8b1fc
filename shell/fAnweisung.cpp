/*
 * Shows a tool window that tells the user what a production step made and what to do next. The
 * constructor builds every control once. ShowDone then refills the two texts and shows or hides
 * the player icon and the guide button before each modal run, so one form serves every step. OK
 * moves the main window to its second page before closing, and the guide button opens a help page
 * from the program folder. Both handlers use MainForm only when it exists.
 */
#include "fAnweisung.h"

#include <QPixmap>
#include <QTabWidget>
#include <QVBoxLayout>

#include "AppDir.h"
#include "Language.h"
#include "Prompter.h"
#include "ShellOpen.h"
#include "fMain.h"

TAnweisungForm* AnweisungForm = nullptr;

TAnweisungForm::TAnweisungForm(QWidget* parent) : TForm("AnweisungForm", parent) {
  setWindowTitle(LanguageText(4626, "Hilfe"));
  setWindowFlag(Qt::Tool);
  auto* layout = new QVBoxLayout(this);
  MakeLabel = new QLabel(this);
  MakeLabel->setObjectName("MakeLabel");
  QFont bold = MakeLabel->font();
  bold.setBold(true);
  MakeLabel->setFont(bold);
  layout->addWidget(MakeLabel);
  MakeSubLabel = new QLabel(this);
  MakeSubLabel->setObjectName("MakeSubLabel");
  MakeSubLabel->setWordWrap(true);
  layout->addWidget(MakeSubLabel);
  IconLabel = new QLabel(GetLanguageText(4619), this);
  IconLabel->setObjectName("IconLabel");
  layout->addWidget(IconLabel);
  IconImage = new QLabel(this);
  IconImage->setObjectName("IconImage");
  // A missing icon file leaves the image label empty.
  QPixmap icon(kalvora::ProgramFolder() + "recom/player_icon.png");
  if (!icon.isNull()) IconImage->setPixmap(icon);
  layout->addWidget(IconImage);
  NeroBitBtn = new QPushButton(LanguageText(4600, "Detaillierte Anleitung zum Brennen"), this);
  NeroBitBtn->setObjectName("NeroBitBtn");
  layout->addWidget(NeroBitBtn);
  OkBitBtn = new QPushButton(QString::fromUtf8("OK"), this);
  OkBitBtn->setObjectName("OkBitBtn");
  OkBitBtn->setDefault(true);
  layout->addWidget(OkBitBtn);
  connect(OkBitBtn, &QAbstractButton::clicked, this, [this] { OkBitBtnClick(); });
  connect(NeroBitBtn, &QAbstractButton::clicked, this, [this] { NeroBitBtnClick(); });
}

int TAnweisungForm::ShowDone(const QString& made, const QString& next, bool playerIcon, bool burningGuide) {
  MakeLabel->setText(made);
  MakeSubLabel->setText(next);
  IconLabel->setVisible(playerIcon);
  IconImage->setVisible(playerIcon);
  NeroBitBtn->setVisible(burningGuide);
  // The modal result goes back to the caller; OkBitBtnClick sets mrOk.
  return ShowModal();
}

void TAnweisungForm::NeroBitBtnClick() {
  // Once the main window exists, FAppDir holds the same program folder, so both branches lead to
  // the same help file.
  const QString appDir = MainForm ? MainForm->FAppDir : kalvora::ProgramFolder();
  OpenHelpPage(appDir + "help/vcd.html");
}

void TAnweisungForm::OkBitBtnClick() {
  // Index 1 is TabSheet1, the second page that BuildPages adds.
  if (MainForm) MainForm->PageControl1->setCurrentIndex(1);
  SetModalResult(kalvora::mrOk);
}
