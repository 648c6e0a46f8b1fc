#pragma once
// The pieces the effect dialogs are laid out from: named bars, labels and panels, and the row of
// the two captioned pictures ("Original", "Vorschau") above the bars.
#include <QString>
#include <QStringList>

#include <functional>

class QBoxLayout;
class QLabel;
class QSlider;
class QWidget;

namespace kalvora {

// A horizontal bar; ticks > 0 draws tick marks below it at that interval.
QSlider* NamedBar(QWidget* parent, const char* name, int min, int max, int position, int ticks = 0);
QLabel* NamedLabel(QWidget* parent, const char* name, const QString& text);
QWidget* NamedPanel(QWidget* parent, const char* name);

// The original and the preview side by side, each under its caption, sharing the width; the row
// takes the stretch of `layout`. The pictures are made in turn after their captions, so the
// children keep the order the dialog lists them in.
void AddPreviewRow(QBoxLayout* layout, QWidget* parent, const std::function<QWidget*()>& makeOriginal,
                   const std::function<QWidget*()>& makePreview);

// Makes label as wide as the widest of texts in its font, so that a bar beside it keeps its
// place whatever value the label shows.
void FixLabelWidth(QLabel* label, const QStringList& texts);

// Lays the dialog out for what it shows now and centres it on its screen: wherever it was
// before and whatever size the last showing had, it opens at the same place.
void CentreOnScreen(QWidget* dialog);

}  // namespace kalvora
