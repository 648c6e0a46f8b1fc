/*
 * Shows the frames of an Engine in a widget, repainting on a timer set from the frames per second.
 * When an engine finishes, tick asks next_ for the following one and closes the window when there
 * is none. Each frame is checked, and titleShown or pictureShown is emitted once per title card
 * and once per picture change. Notices are stored without repeats and laid out by a zero-interval
 * timer, then hidden after kNoticeMs. In end-on-any-input mode, a key, a click or a mouse move
 * closes the window.
 */
#include "PlayerWindow.h"

#include <MessageNames.h>

#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>

namespace kalvora::player {

namespace {
// Long enough to read a few lines twice.
constexpr int kNoticeMs = 15000;
}  // namespace

PlayerWindow::PlayerWindow(Engine* engine, const QString& message, int framesPerSecond)
    : engine_(engine),
      message_(message),
      timer_(new QTimer(this)),
      notice_(new QLabel(this)),
      noticeTimer_(new QTimer(this)),
      noticeLayout_(new QTimer(this)) {
  setObjectName("PlayerWindow");
  setAttribute(Qt::WA_OpaquePaintEvent);
  setFocusPolicy(Qt::StrongFocus);
  // Integer milliseconds: 25 frames per second gives 40 ms, 60 gives 16 ms, and 0 or a negative
  // value gives 1000 ms.
  timer_->setInterval(1000 / std::max(1, framesPerSecond));
  connect(timer_, &QTimer::timeout, this, &PlayerWindow::tick);
  // Without an engine the timer never runs, and paintEvent draws message_ on black.
  if (engine_) timer_->start();
  // Names in a notice come from the slideshow's files: never mark-up.
  notice_->setObjectName("Notice");
  notice_->setTextFormat(Qt::PlainText);
  notice_->setWordWrap(true);
  notice_->setMargin(10);
  notice_->setAttribute(Qt::WA_TransparentForMouseEvents);
  notice_->setStyleSheet("QLabel { color: white; background-color: rgba(0, 0, 0, 190); }");
  notice_->hide();
  noticeTimer_->setObjectName("NoticeTime");
  noticeTimer_->setSingleShot(true);
  noticeTimer_->setInterval(kNoticeMs);
  connect(noticeTimer_, &QTimer::timeout, this, [this] {
    notice_->hide();
    // The shown list is emptied with the label, so the next notice starts a fresh box; said_ still
    // keeps every text from being shown twice.
    showing_ = Lines{};
  });
  // A list of thousands said at once is laid out once, not once for each of its texts.
  noticeLayout_->setSingleShot(true);
  noticeLayout_->setInterval(0);
  connect(noticeLayout_, &QTimer::timeout, this, &PlayerWindow::showNotice);
}

void PlayerWindow::Lines::add(const QString& text) {
  // Texts past kNoticeLines are only counted, and LinesAndMore turns the count into the "more"
  // line.
  if (first.size() < kNoticeLines) first << text;
  else ++leftOut;
}

void PlayerWindow::addNotice(const QString& text) {
  if (text.isEmpty() || said_.contains(text)) return;
  said_.insert(text);
  saidLines_.add(text);
  showing_.add(text);
  // The notice stays until it is laid out with this text.
  noticeTimer_->stop();
  // Restarting the zero-interval timer on each add means many adds in one event-loop pass reach
  // showNotice only once.
  noticeLayout_->start();
}

QStringList PlayerWindow::notices() const {
  if (saidLines_.first.isEmpty()) return {};
  // Gives every text said since the start, not only those on screen, with the "more" line as its
  // own entry.
  return LinesAndMore(saidLines_.first, saidLines_.leftOut, moreText_).split('\n');
}

void PlayerWindow::showNotice() {
  if (showing_.first.isEmpty()) return;
  notice_->setText(LinesAndMore(showing_.first, showing_.leftOut, moreText_));
  placeNotice();
  notice_->show();
  // The hide countdown starts only once the text is on screen, so a burst of notices stays up the
  // full kNoticeMs after its last layout.
  noticeTimer_->start();
}

void PlayerWindow::placeNotice() {
  const int width = std::max(1, this->width() - 40);
  // The box is as tall as its wrapped text needs, but never more than half the window.
  const int height = std::min(notice_->heightForWidth(width), std::max(1, this->height() / 2));
  notice_->setGeometry(20, this->height() - height - 20, width, height);
}

void PlayerWindow::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  placeNotice();
}

void PlayerWindow::setEndOnAnyInput(bool on) {
  endOnAnyInput_ = on;
  // Mouse tracking makes moves arrive without a pressed button, which the screensaver mode needs
  // to end on a move.
  setMouseTracking(on);
}

void PlayerWindow::tick() {
  if (engine_ && engine_->finished()) {
    engine_ = next_ ? next_() : nullptr;
    lastEngine_ = titleEngine_ = nullptr;  // the next engine may take the place of the one gone
    if (!engine_) {
      // Set only here, so it stays false when the window closes through a key, a click or a mouse
      // move.
      playedToTheEnd_ = true;
      timer_->stop();
      close();
      return;
    }
  }
  notePicture();
  update();
}

void PlayerWindow::notePicture() {
  if (!engine_) return;
  const Frame f = engine_->frame();
  if (f.kind == Frame::Intro && engine_ != titleEngine_) {
    titleEngine_ = engine_;
    emit titleShown(engine_->setup().show.folder);
  }
  // Repeated ticks on the same change of the same engine emit nothing, so each picture is reported
  // once.
  if (f.kind != Frame::Picture || (engine_ == lastEngine_ && f.change == lastChange_)) return;
  lastEngine_ = engine_;
  lastChange_ = f.change;
  const Show& show = engine_->setup().show;
  if (f.slide >= 0 && f.slide < show.slides.size()) emit pictureShown(show.folder, show.slides[f.slide].name);
}

void PlayerWindow::paintEvent(QPaintEvent*) {
  QPainter p(this);
  if (!engine_) {
    p.fillRect(rect(), Qt::black);
    p.setPen(Qt::white);
    p.drawText(rect().adjusted(20, 20, -20, -20), Qt::AlignCenter | Qt::TextWordWrap, message_);
    return;
  }
  const qreal dpr = devicePixelRatioF();
  // Rendered in device pixels and then tagged with the ratio, so the image fills the widget at its
  // logical size without blurring.
  QImage frame = engine_->render(size() * dpr);
  frame.setDevicePixelRatio(dpr);
  p.drawImage(0, 0, frame);
  ++frames_;
}

void PlayerWindow::keyPressEvent(QKeyEvent* event) {
  if (endOnAnyInput_) {
    close();
    return;
  }
  switch (event->key()) {
    case Qt::Key_Escape:
      close();
      return;
    case Qt::Key_Right: case Qt::Key_Space: case Qt::Key_PageDown:
    case Qt::Key_Return: case Qt::Key_Enter: case Qt::Key_Down:
      if (engine_) engine_->next();
      break;
    case Qt::Key_Left: case Qt::Key_PageUp: case Qt::Key_Backspace: case Qt::Key_Up:
      if (engine_) engine_->previous();
      break;
    default:
      QWidget::keyPressEvent(event);
      return;
  }
  // Handled keys run tick at once, so the new frame is painted and reported without waiting for
  // the next timer tick.
  tick();
}

void PlayerWindow::mousePressEvent(QMouseEvent* event) {
  if (endOnAnyInput_) {
    close();
    return;
  }
  if (!engine_) return;
  if (event->button() == Qt::LeftButton) engine_->next();
  else if (event->button() == Qt::RightButton) engine_->previous();
  tick();
}

void PlayerWindow::mouseMoveEvent(QMouseEvent* event) {
  if (!endOnAnyInput_) return;
  // The first report only says where the pointer rests; a hand on the mouse moves it further.
  const QPoint at = event->position().toPoint();
  if (!pointerSeen_) {
    pointerSeen_ = true;
    pointer_ = at;
  } else if ((at - pointer_).manhattanLength() > 8) {
    close();
  }
}

}  // namespace kalvora::player
