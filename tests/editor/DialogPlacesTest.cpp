// The editor's dialogs on a real X server of each screen size a user has: the painter-effects
// dialog's faces, the colour balance and the sharpness open centred on the screen, the same place
// every time, wherever the user moved them before; the colour balance and sharpness whatever
// picture shape came before.
#include <QScreen>
#include <QWindow>

#include "EditorFixture.h"
#include "FxDrawImage.h"
#include "ModalRun.h"
#include "PainterEffectsF.h"
#include "XServer.h"
#include "fPicEffects.h"

using namespace edtest;

namespace {

class DialogPlacesTest : public EditorTest {
 protected:
  void SetUp() override {
    EditorTest::SetUp();
    PicEffectsForm = new TPicEffectsForm();
  }
  void TearDown() override {
    delete PicEffectsForm;
    PicEffectsForm = nullptr;
    EditorTest::TearDown();
  }
  // The dialog's frame is centred on the screen, within a pixel; its place is kept per key.
  void expectCentredInOnePlace(QWidget* d, const QString& key) {
    KV_WAIT_FOR(d->windowHandle() && d->windowHandle()->isExposed(), 30000);
    const QRectF screen(QPointF(0, 0), QSizeF(testsupport::XScreenSize()));
    const QRect g = d->geometry();
    const QRectF frame = d->frameGeometry().toRectF();
    EXPECT_LE(std::abs(frame.center().x() - screen.center().x()), 1.0) << g.x() << "," << g.y();
    EXPECT_LE(std::abs(frame.center().y() - screen.center().y()), 1.0) << g.x() << "," << g.y();
    if (placed.contains(key)) {
      EXPECT_EQ(g, placed[key]) << key.toStdString();
    }
    placed[key] = g;
    // Moved away by the user: the next opening is in the same place again.
    d->move(g.topLeft() + QPoint(37, 23));
  }
  QMap<QString, QRect> placed;
};

TEST_F(DialogPlacesTest, PainterEffectsFacesOpenCentredInOnePlace) {
  open("bild.png", makeImage(160, 120), px::kFormatPng);
  auto* d = dynamic_cast<kalvora::TPainterEffectsF*>(editor->Art->EffectsDialog());
  ASSERT_NE(d, nullptr);
  for (int round = 0; round < 2; ++round)
    for (TImageButton* button : {editor->Image14, editor->Image17})
      runModal(d, button, [&] { expectCentredInOnePlace(d, button->objectName()); });
}

TEST_F(DialogPlacesTest, ColourAndSharpnessOpenCentredWhateverPictureCameBefore) {
  for (QSize size : {QSize(862, 574), QSize(574, 862), QSize(862, 574)}) {
    SCOPED_TRACE(size.height());
    if (editor->isVisible()) editor->close();
    open(QString("bild%1.png").arg(size.height()), makeImage(size.width(), size.height()), px::kFormatPng);
    for (TImageButton* button : {editor->Image15, editor->Image16})
      runModal(PicEffectsForm, button,
               [&] { expectCentredInOnePlace(PicEffectsForm, button->objectName() + QString::number(size.height())); });
  }
}

}  // namespace
