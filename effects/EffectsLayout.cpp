/*
 * Helpers the effect dialogs share for building and placing their widgets. Each Named function
 * creates one widget under the given parent and sets its object name from a Latin-1 name.
 * AddPreviewRow lays out the captioned original and preview pictures. FixLabelWidth and
 * CentreOnScreen size the labels and position the dialog.
 */
#include "EffectsLayout.h"

#include <QBoxLayout>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QSlider>
#include <QStringList>

#include <algorithm>

namespace kalvora {

QSlider* NamedBar(QWidget* parent, const char* name, int min, int max, int position, int ticks) {
  auto* s = new QSlider(Qt::Horizontal, parent);
  s->setObjectName(QString::fromLatin1(name));
  s->setRange(min, max);
  // The range is set before the value, so the value is clamped to the new range and not to the
  // slider's default 0..99.
  s->setValue(position);
  if (ticks > 0) {
    s->setTickInterval(ticks);
    s->setTickPosition(QSlider::TicksBelow);
  }
  return s;
}

QLabel* NamedLabel(QWidget* parent, const char* name, const QString& text) {
  auto* l = new QLabel(text, parent);
  l->setObjectName(QString::fromLatin1(name));
  return l;
}

QWidget* NamedPanel(QWidget* parent, const char* name) {
  auto* w = new QWidget(parent);
  w->setObjectName(QString::fromLatin1(name));
  return w;
}

void AddPreviewRow(QBoxLayout* layout, QWidget* parent, const std::function<QWidget*()>& makeOriginal,
                   const std::function<QWidget*()>& makePreview) {
  // The inner layouts get no parent here; adding them to a layout gives them one.
  auto* pictures = new QHBoxLayout();
  auto* left = new QVBoxLayout();
  left->addWidget(new QLabel(QStringLiteral("Original"), parent));
  left->addWidget(makeOriginal(), 1);
  auto* right = new QVBoxLayout();
  right->addWidget(new QLabel(QStringLiteral("Vorschau"), parent));
  right->addWidget(makePreview(), 1);
  pictures->addLayout(left, 1);
  pictures->addLayout(right, 1);
  layout->addLayout(pictures, 1);
}

void FixLabelWidth(QLabel* label, const QStringList& texts) {
  const QFontMetrics metrics(label->font());
  int widest = 0;
  for (const QString& t : texts) widest = std::max(widest, metrics.horizontalAdvance(t));
  const QMargins m = label->contentsMargins();
  // margin() counts on both sides, while the contents margins are added per side. Example: widest
  // text 40, margin 2 and contents margins 1 + 1 give a width of 46.
  label->setFixedWidth(widest + 2 * label->margin() + m.left() + m.right());
}

void CentreOnScreen(QWidget* dialog) {
  // Activating the layout first makes the frame size match what the dialog shows now.
  if (dialog->layout()) dialog->layout()->activate();
  const QScreen* screen = dialog->screen() ? dialog->screen() : QGuiApplication::primaryScreen();
  // With no screen at all the dialog stays where it is.
  if (!screen) return;
  const QRect area = screen->availableGeometry();
  // The frame as far as the window system has told it; move() places the frame.
  const QSize size = dialog->frameGeometry().size();
  // Example: available area 0,0 1920x1040 and a frame of 600x400 place the dialog at 660, 320.
  dialog->move(area.x() + (area.width() - size.width()) / 2, area.y() + (area.height() - size.height()) / 2);
}

}  // namespace kalvora
