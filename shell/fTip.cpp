/*
 * Shows a tip-of-the-day dialog: a white panel with an optional bulb picture and a read-only text
 * of the current tip, a "don't show again" box, and Next and Close buttons. Each show resets the
 * counter and loads tip 1. Next reads the following numbered file under tips/ and disables itself
 * at the first number it cannot open. Close writes an empty NoTip.ini marker into the application
 * folder when the box is ticked.
 */
#include "fTip.h"

#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QVBoxLayout>

#include "AppDir.h"
#include "FileOps.h"
#include "Language.h"
#include "Prompter.h"
#include "StringHelpers.h"
#include "TextCodec.h"
#include "fMain.h"

TTipForm* TipForm = nullptr;

namespace {
// The main form's folder is used once that form exists; before that, the program folder is used,
// so tips and the marker are found either way.
QString appDir() { return MainForm ? MainForm->FAppDir : kalvora::ProgramFolder(); }
}  // namespace

// The file is empty because only its existence is read back, in FormActivate.
bool WriteMarkerFile(const QString& path) { return kalvora::WriteFileAtomic(path, QByteArray()); }

TTipForm::TTipForm(QWidget* parent) : TForm("TipForm", parent) {
  setWindowTitle(LanguageText(4803, "Tipp des Tages"));
  // A tool window that stays above the others and requests no close button, so it is left through
  // the dialog's own buttons.
  setWindowFlags(Qt::Tool | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  auto* layout = new QVBoxLayout(this);
  auto* panel = new QFrame(this);
  panel->setObjectName("Panel1");
  panel->setAutoFillBackground(true);
  QPalette white = panel->palette();
  white.setColor(QPalette::Window, Qt::white);
  white.setColor(QPalette::Base, Qt::white);
  panel->setPalette(white);
  auto* row = new QHBoxLayout(panel);
  auto* picture = new QLabel(panel);
  picture->setObjectName("Image1");
  QPixmap bulb(kalvora::ProgramFolder() + "recom/tip.png");
  if (!bulb.isNull()) picture->setPixmap(bulb);
  row->addWidget(picture, 0, Qt::AlignTop);
  Memo1 = new QTextEdit(panel);
  Memo1->setObjectName("Memo1");
  Memo1->setReadOnly(true);
  Memo1->setFrameShape(QFrame::NoFrame);
  Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  Memo1->setPalette(white);
  row->addWidget(Memo1, 1);
  layout->addWidget(panel, 1);
  CheckBox1 = new QCheckBox(LanguageText(4800, "Tipps nicht mehr anzeigen"), this);
  CheckBox1->setObjectName("CheckBox1");
  layout->addWidget(CheckBox1);
  auto* buttons = new QHBoxLayout;
  NextTipBitBtn = new QPushButton(LanguageText(4802, "nächster Tipp"), this);
  NextTipBitBtn->setObjectName("NextTipBitBtn");
  CloseBitBtn = new QPushButton(LanguageText(4801, "Schließen"), this);
  CloseBitBtn->setObjectName("CloseBitBtn");
  CloseBitBtn->setDefault(true);
  buttons->addWidget(NextTipBitBtn);
  buttons->addStretch();
  buttons->addWidget(CloseBitBtn);
  layout->addLayout(buttons);
  resize(420, 260);
  connect(CloseBitBtn, &QAbstractButton::clicked, this, [this] { CloseBitBtnClick(); });
  connect(NextTipBitBtn, &QAbstractButton::clicked, this, [this] { NextTipBitBtnClick(); });
}

void TTipForm::showEvent(QShowEvent* event) {
  TForm::showEvent(event);
  FormActivate();
}

void TTipForm::FormActivate() {
  // The box says what closing will do: shown while tips are on, it starts unticked.
  CheckBox1->setChecked(QFileInfo::exists(appDir() + "NoTip.ini"));
  // The counter goes back to 0 so that the following call loads tip 1, and Next is re-enabled in
  // case the previous show disabled it.
  FTipNumber = 0;
  NextTipBitBtn->setEnabled(true);
  NextTipBitBtnClick();
}

void TTipForm::NextTipBitBtnClick() {
  // The counter rises before the read, so after a failed read it points one past the last tip
  // shown; only FormActivate resets it.
  ++FTipNumber;
  const QString file = kalvora::ResolveNoCase(
      appDir() + "tips/" + PadLeftWithChar(QString::number(FTipNumber), '0', 4) + ".tpp");
  QFile f(file);
  if (f.open(QIODevice::ReadOnly)) {
    Memo1->setPlainText(kalvora::DecodeText(f.readAll()));
  } else {
    NextTipBitBtn->setEnabled(false);  // the last tip stays shown
  }
}

void TTipForm::CloseBitBtnClick() {
  // An unticked box writes nothing and removes no marker that already exists.
  if (CheckBox1->isChecked()) WriteMarkerFile(appDir() + "NoTip.ini");
  SetModalResult(kalvora::mrOk);
}
