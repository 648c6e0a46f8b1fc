#pragma once
// The two tips about cropping for photo prints. One window, made twice with its own text and
// marker file (in the program folder, it switches that tip off):
// - TZuschneidenTipForm before cropping for print formats in the editor ("NoZuschneidenTip.ini");
// - TZuschneidenTipForm2 from the main window before a photo-lab export: prepare prints in the
//   editor ("NoZuschneidenTip2.ini").
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>

#include "Form.h"

class TCropTipWindow : public TForm {
  Q_OBJECT
 public:
  QString FProgramFolder;  // where the marker goes (the main window's folder when empty)
  QLabel* TitleLabel = nullptr;
  QLabel* HintLabel = nullptr;
  QCheckBox* CheckBox1 = nullptr;
  QPushButton* OkBitBtn = nullptr;

  void CloseBitBtnClick();

 protected:
  TCropTipWindow(const QString& name, const QString& text, const QString& markerName, QWidget* parent);

 private:
  QString markerName_;
};

class TZuschneidenTipForm : public TCropTipWindow {
  Q_OBJECT
 public:
  explicit TZuschneidenTipForm(QWidget* parent = nullptr);
};

class TZuschneidenTipForm2 : public TCropTipWindow {
  Q_OBJECT
 public:
  explicit TZuschneidenTipForm2(QWidget* parent = nullptr);
};

extern TZuschneidenTipForm* ZuschneidenTipForm;
extern TZuschneidenTipForm2* ZuschneidenTipForm2;
