#pragma once
// Instructions shown after a production step; callers set the texts and which controls show.
#include <QLabel>
#include <QPushButton>

#include "Form.h"

class TAnweisungForm : public TForm {
  Q_OBJECT
 public:
  explicit TAnweisungForm(QWidget* parent = nullptr);

  QLabel* MakeLabel = nullptr;
  QLabel* MakeSubLabel = nullptr;
  QLabel* IconLabel = nullptr;
  QLabel* IconImage = nullptr;
  QPushButton* NeroBitBtn = nullptr;
  QPushButton* OkBitBtn = nullptr;

  // Shows modally what a production step made and what comes next; the player's icon only
  // for a step whose slideshow the user starts from it, the button to the burning guide
  // (help/vcd.html) only for a step that made a video. Every control is set at each showing.
  int ShowDone(const QString& made, const QString& next, bool playerIcon, bool burningGuide = false);

  void NeroBitBtnClick();
  void OkBitBtnClick();
};

extern TAnweisungForm* AnweisungForm;
