/*
 * Shows the user that the program for reading audio CDs is missing. The window has a heading, an
 * info line the caller fills through SetNotice, two read-only texts that name the "cdparanoia"
 * package to install, and two buttons. Both buttons close the window with mrCancel; the install
 * button first shows a message that no installer is available. No path through the window reports
 * success.
 */
#include "fNoDriver.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "FormButtons.h"
#include "Language.h"
#include "Prompter.h"

TNoDriverForm* NoDriverForm = nullptr;

TNoDriverForm::TNoDriverForm(QWidget* parent) : MissingRipperWindow("NoDriverForm", parent) {
  setWindowTitle(LanguageText(3705, "Treiber download", "Driver download"));
  auto* layout = new QVBoxLayout(this);
  Label1 = new QLabel(
      LanguageText(3700, "Sie benötigen ein Programm zum Lesen von Audio-CDs!", "You need a program to read audio CDs!"),
      this);
  Label1->setObjectName("Label1");
  layout->addWidget(Label1);
  // Starts empty: SetNotice writes it only while it is still empty, so the first notice given
  // stays and later ones are dropped.
  InfoLabel = new QLabel(this);
  InfoLabel->setObjectName("InfoLabel");
  InfoLabel->setWordWrap(true);
  layout->addWidget(InfoLabel);
  Memo1 = new QPlainTextEdit(this);
  Memo1->setObjectName("Memo1");
  Memo1->setReadOnly(true);
  Memo1->setPlainText(LanguageText(3701, "Musik von einer Audio-CD wird mit dem Programm \"cdparanoia\" eingelesen.",
                           "Music from an audio CD is read with the program \"cdparanoia\"."));
  layout->addWidget(Memo1);
  Memo2 = new QPlainTextEdit(this);
  Memo2->setObjectName("Memo2");
  Memo2->setReadOnly(true);
  Memo2->setPlainText(LanguageText(3702,
                           "Ein Installationsprogramm dafür liegt diesem Programm nicht bei. Installieren Sie das "
                           "Paket \"cdparanoia\" mit der Paketverwaltung Ihres Systems.",
                           "No installer for it comes with this program. Install the package \"cdparanoia\" with "
                           "your system's package manager."));
  layout->addWidget(Memo2);
  auto* buttons = new QHBoxLayout;
  layout->addLayout(buttons);
  DownloadButton = AddFormButton(this, buttons, "DownloadButton", LanguageText(3703, "Treiber installieren", "Install driver"));
  AboartButton = AddFormButton(this, buttons, "AboartButton", LanguageText(3704, "Abbrechen", "Cancel"));
  // OkBitBtn is the cancel button itself, so the window has no separate confirming button;
  // pressing OkBitBtn runs AboartButtonClick.
  OkBitBtn = AboartButton;
  connect(DownloadButton, &QPushButton::clicked, this, [this] { DownloadButtonClick(); });
  connect(AboartButton, &QPushButton::clicked, this, [this] { AboartButtonClick(); });
}

void TNoDriverForm::DownloadButtonClick() {
  kalvora::ShowMessage(LanguageText(3706,
                            "Es gibt hier kein Installationsprogramm für den Treiber. Bitte installieren Sie das Paket "
                            "\"cdparanoia\" mit der Paketverwaltung Ihres Systems.",
                            "There is no driver installer here. Please install the package \"cdparanoia\" with your "
                            "system's package manager."));
  // The result is cancel rather than OK even after the message, because nothing was installed.
  SetModalResult(kalvora::mrCancel);
}

void TNoDriverForm::AboartButtonClick() { SetModalResult(kalvora::mrCancel); }
