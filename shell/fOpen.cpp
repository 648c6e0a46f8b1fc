/*
 * Builds a small choice dialog with a label and two stacked buttons: Open gives mrOk and the other
 * gives mrCancel. Each time the dialog is shown, FormActivate sets the label and the Open button
 * from Mode. A Mode other than 0 or 1 leaves whatever texts were last set.
 */
#include "fOpen.h"

#include <QApplication>
#include <QVBoxLayout>

#include "Language.h"

#include "Prompter.h"

TOpenForm* OpenForm = nullptr;

TOpenForm::TOpenForm(QWidget* parent) : TForm("OpenForm", parent) {
  setWindowTitle(LanguageText(4202, "Auswahl", "Choice"));
  auto* layout = new QVBoxLayout(this);
  DoLabel = new QLabel(this);
  DoLabel->setObjectName("DoLabel");
  layout->addWidget(DoLabel);
  OpenBitBtn = new QPushButton(this);
  OpenBitBtn->setObjectName("OpenBitBtn");
  OpenBitBtn->setText(LanguageText(4200, "Öffnen", "Open"));
  layout->addWidget(OpenBitBtn);
  BitBtn2 = new QPushButton(this);
  BitBtn2->setObjectName("BitBtn2");
  BitBtn2->setText(LanguageText(4201, "Abbrechen", "Cancel"));
  layout->addWidget(BitBtn2);
  connect(OpenBitBtn, &QAbstractButton::clicked, this, [this] { SetModalResult(kalvora::mrOk); });
  connect(BitBtn2, &QAbstractButton::clicked, this, [this] { SetModalResult(kalvora::mrCancel); });
  // Only the title hint is requested together with the customize hint, so the frame asks for no
  // close or system buttons.
  setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
}

void TOpenForm::showEvent(QShowEvent* event) {
  // The base show runs first, then the texts are refreshed, so a Mode changed between shows takes
  // effect.
  TForm::showEvent(event);
  FormActivate();
}

void TOpenForm::FormActivate() {
  // The normal pointer stays: nothing runs while this dialog waits.
  if (Mode == 0) {
    DoLabel->setText(GetLanguageText(4203));
    OpenBitBtn->setText(GetLanguageText(4204));
  } else if (Mode == 1) {
    DoLabel->setText(GetLanguageText(4205));
    OpenBitBtn->setText(GetLanguageText(4206));
  }
}
