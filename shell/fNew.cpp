/*
 * Builds the dialog that asks for the title of a new slideshow, with one edit line and OK and
 * Abbrechen buttons. Every way of confirming (an OK click, or Return or Enter wherever focus is)
 * runs through FormKeyPress. That method refuses a blank title and keeps the dialog open, while
 * Escape and Abbrechen set the cancel result. The keys are caught both by an event filter on the
 * three child widgets and by the form's own keyPressEvent.
 */
#include "fNew.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QVBoxLayout>

#include "StringHelpers.h"

#include "Language.h"

#include "Prompter.h"

TNewForm* NewForm = nullptr;

TNewForm::TNewForm(QWidget* parent) : TForm("NewForm", parent) {
  setWindowTitle(LanguageText(1803, "Neue Diashow anlegen", "Create a new slideshow"));
  auto* layout = new QVBoxLayout(this);
  Label1 = new QLabel(this);
  Label1->setObjectName("Label1");
  Label1->setText(LanguageText(1800, "Titel der gesamten Diashow", "Title of the whole slideshow"));
  layout->addWidget(Label1);
  Edit1 = new QLineEdit(this);
  Edit1->setObjectName("Edit1");
  layout->addWidget(Edit1);
  // OK and Abbrechen side by side at the right, as in every dialog.
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  BitBtn1 = new QPushButton(this);
  BitBtn1->setObjectName("BitBtn1");
  BitBtn1->setText(LanguageText(1801, "OK"));
  buttons->addWidget(BitBtn1);
  BitBtn2 = new QPushButton(this);
  BitBtn2->setObjectName("BitBtn2");
  BitBtn2->setText(LanguageText(1802, "Abbrechen", "Cancel"));
  buttons->addWidget(BitBtn2);
  layout->addSpacing(6);
  layout->addLayout(buttons);
  setMinimumWidth(380);
  // OK is routed as a Return press, so a click gets the same blank-title check as the keyboard.
  connect(BitBtn1, &QAbstractButton::clicked, this, [this] { FormKeyPress(Qt::Key_Return); });
  connect(BitBtn2, &QAbstractButton::clicked, this, [this] { SetModalResult(kalvora::mrCancel); });
  setWindowFlag(Qt::Tool);
  // The focused child sees a key press before the form does, so the filter catches Return, Enter
  // and Escape in the edit line and on either button.
  for (QWidget* w : {static_cast<QWidget*>(Edit1), static_cast<QWidget*>(BitBtn1), static_cast<QWidget*>(BitBtn2)})
    w->installEventFilter(this);
}

void TNewForm::FormKeyPress(int key) {
  // Return on the main keys and Enter on the keypad are treated alike.
  if (key == Qt::Key_Return || key == Qt::Key_Enter) {
    // A slideshow without a title could never be saved: ask for one and stay open.
    if (TrimBlanks(Edit1->text()).isEmpty()) {
      kalvora::ShowMessage(LanguageText(10001, "Bitte geben Sie der Diashow einen Titel."));
      Edit1->setFocus();
      return;
    }
    SetModalResult(kalvora::mrOk);
  }
  else if (key == Qt::Key_Escape) SetModalResult(kalvora::mrCancel);
}

bool TNewForm::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape) {
      FormKeyPress(key);
      // Returning true consumes the key, so the edit line or the button does not also act on it.
      return true;
    }
  }
  return TForm::eventFilter(watched, event);
}

void TNewForm::keyPressEvent(QKeyEvent* event) {
  const int key = event->key();
  // This handles presses that reach the form itself, when none of the filtered children has focus.
  if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape) FormKeyPress(key);
  else TForm::keyPressEvent(event);
}
