#pragma once
// Messages shown in the program's real message boxes (the Qt prompter), each read as the user
// sees it when it shows and then closed with its first button; file and other questions are
// answered from the script as ScriptedPrompter answers them.
#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <vector>

#include "ScriptedPrompter.h"

namespace testsupport {

class RealMessageBoxes : public kalvora::ScriptedPrompter, public QObject {
 public:
  struct Box {
    QString title;
    QString text;
    Qt::TextFormat format = Qt::AutoText;
  };

  int message(kalvora::MsgKind kind, const QString& title, const QString& text, int buttons) override {
    ScriptedPrompter::message(kind, title, text, buttons);  // kept in questions() too
    qApp->installEventFilter(this);
    const int result = kalvora::QtPrompter().message(kind, title, text, buttons);
    qApp->removeEventFilter(this);
    return result;
  }

  std::vector<Box> boxes;

 protected:
  bool eventFilter(QObject* o, QEvent* e) override {
    auto* box = qobject_cast<QMessageBox*>(o);
    if (!box || e->type() != QEvent::Show) return false;
    boxes.push_back({box->windowTitle(), box->text(), box->textFormat()});
    QPointer<QMessageBox> shown(box);
    QTimer::singleShot(0, box, [shown] {
      if (shown && !shown->buttons().isEmpty()) shown->buttons().first()->click();
    });
    return false;
  }
};

}  // namespace testsupport
