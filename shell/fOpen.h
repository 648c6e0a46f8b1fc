/*
 * Declares the choice dialog and its global instance; a caller sets Mode before showing it,
 * because the texts are reapplied on every show.
 */
#pragma once
// A small choice dialog; Mode selects its texts.
#include <QLabel>
#include <QPushButton>

#include "Form.h"

class TOpenForm : public TForm {
  Q_OBJECT
 public:
  explicit TOpenForm(QWidget* parent = nullptr);

  int Mode = 0;

  QLabel* DoLabel = nullptr;
  QPushButton* OpenBitBtn = nullptr;
  QPushButton* BitBtn2 = nullptr;

  void FormActivate();

 protected:
  void showEvent(QShowEvent* event) override;
};

extern TOpenForm* OpenForm;
