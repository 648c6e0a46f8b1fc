#pragma once
// Runs one of the editor's modal dialogs the way a user would.
#include <gtest/gtest.h>

#include <QTimer>
#include <functional>
#include <memory>

#include "EditorFixture.h"

namespace edtest {

// Clicks `button`; `inside` runs while the modal `dialog` is shown, which is then cancelled. A
// dialog that does not show fails the test, by its name.
template <class Dialog>
void runModal(Dialog* dialog, QWidget* button, const std::function<void()>& inside) {
  // Shared with the timer, which may still come after this returns when the click showed nothing.
  auto ran = std::make_shared<bool>(false);
  QTimer::singleShot(0, dialog, [dialog, ran, inside] {
    *ran = true;
    EXPECT_TRUE(dialog->isVisible()) << "the dialog " << dialog->objectName().toStdString()
                                     << " is not showing after the click";
    if (!dialog->isVisible()) return;
    inside();
    if (dialog->isVisible()) click(dialog->AbortBitBtn);
  });
  click(button);
  EXPECT_TRUE(*ran) << "the dialog " << dialog->objectName().toStdString() << " did not run after the click";
  EXPECT_FALSE(dialog->isVisible()) << dialog->objectName().toStdString();
}

}  // namespace edtest
