/*
 * Builds the two crop tips on one shared tip window. Each subclass only passes its object name,
 * hint text and marker file name to TCropTipWindow. That constructor lays the window out through
 * BuildTipWindow, keeps the title, text, check box and button it returns, and wires the button to
 * CloseBitBtnClick. CloseBitBtnClick hands the program folder, the check box and the marker name
 * to CloseTipWindow.
 */
#include "fZuschneidenTip.h"

#include "TipWindow.h"

TZuschneidenTipForm* ZuschneidenTipForm = nullptr;
TZuschneidenTipForm2* ZuschneidenTipForm2 = nullptr;

TCropTipWindow::TCropTipWindow(const QString& name, const QString& text, const QString& markerName, QWidget* parent)
    : TForm(name, parent), markerName_(markerName) {
  const TipWindowParts parts =
      BuildTipWindow(this, QString::fromUtf8("Zuschneiden unter Berücksichtigung der Seitenverhältnisse"), text, true);
  TitleLabel = parts.title;
  HintLabel = parts.text;
  CheckBox1 = parts.checkBox;
  OkBitBtn = parts.next;
  // Only the button is connected. The check box is read when the button is clicked, not when it
  // changes.
  connect(OkBitBtn, &QPushButton::clicked, this, [this] { CloseBitBtnClick(); });
}

// FProgramFolder and the check box are read at click time, so the folder can be set at any point
// before the button is pressed.
void TCropTipWindow::CloseBitBtnClick() { CloseTipWindow(this, FProgramFolder, CheckBox1, markerName_); }

TZuschneidenTipForm::TZuschneidenTipForm(QWidget* parent)
    : TCropTipWindow(
          "ZuschneidenTipForm",
          QString::fromUtf8("Wählen Sie rechts das Format Ihrer Fotoabzüge (9 x 13, 10 x 15, 13 x 18 oder 20 x 30) und "
                            "die Ausrichtung. Ziehen Sie dann mit gedrückter Maustaste über das Bild: der Rahmen behält "
                            "das Seitenverhältnis des Formats, so wird beim Abzug nichts abgeschnitten. Mit "
                            "„Zuschneiden“ wird der markierte Bereich übernommen."),
          "NoZuschneidenTip.ini", parent) {}

TZuschneidenTipForm2::TZuschneidenTipForm2(QWidget* parent)
    : TCropTipWindow(
          "ZuschneidenTipForm2",
          QString::fromUtf8("Digitalbilder haben meist ein anderes Seitenverhältnis als Fotoabzüge. Damit beim Abzug "
                            "nichts Wichtiges abgeschnitten wird, bereiten Sie Ihre Bilder vorher in der "
                            "Bildbearbeitung mit „Für Fotoabzüge zuschneiden“ vor."),
          "NoZuschneidenTip2.ini", parent) {}
