#pragma once
// The player's only window: shows the engine's frame of the moment and passes keys on.
#include "Engine.h"

#include <QPoint>
#include <QSet>
#include <QWidget>

#include <functional>

class QLabel;
class QTimer;

namespace kalvora::player {

class PlayerWindow : public QWidget {
  Q_OBJECT
 public:
  // engine may be null: the window then shows message until it is closed.
  PlayerWindow(Engine* engine, const QString& message, int framesPerSecond);
  qint64 framesShown() const { return frames_; }
  bool playedToTheEnd() const { return playedToTheEnd_; }
  // Asked for the engine of the next slideshow when one has finished; without it, or when it
  // gives none, the window closes.
  void setFollowUp(std::function<Engine*()> next) { next_ = std::move(next); }
  // As a screensaver: any key, click or move of the mouse ends the show.
  void setEndOnAnyInput(bool on);
  const QString& message() const { return message_; }
  // How many notices a notice holds; past them one line says how many more there are.
  static constexpr int kNoticeLines = 20;
  // Shows text along the lower edge over the show for a while (a text already said is not said
  // again): what keeps a slideshow of the round or the music from playing. Texts said together
  // are laid out once, when the event loop next runs.
  void addNotice(const QString& text);
  // The line that ends a full notice, %1 how many it leaves out (Language.ini 10461).
  void setMoreText(const QString& text) { moreText_ = text; }
  // Every notice said, in order, as a notice holds them: the first kNoticeLines, then how many more.
  QStringList notices() const;

 signals:
  // A picture of the show in folder came on screen (each time it comes again, too).
  void pictureShown(const QString& folder, const QString& name);
  // The title card of the show in folder came on screen.
  void titleShown(const QString& folder);

 protected:
  void paintEvent(QPaintEvent*) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  // The first kNoticeLines texts of a list, and how many more there are.
  struct Lines {
    QStringList first;
    qsizetype leftOut = 0;
    void add(const QString& text);
  };
  void tick();
  void notePicture();
  void showNotice();
  void placeNotice();

  Engine* engine_;
  QString message_;
  QTimer* timer_;
  QSet<QString> said_;  // every notice said, so none is said twice
  Lines saidLines_;     // the same, as the report hook tells them
  Lines showing_;       // what the notice on screen holds
  QString moreText_;
  QLabel* notice_;
  QTimer* noticeTimer_;
  QTimer* noticeLayout_;
  std::function<Engine*()> next_;
  bool endOnAnyInput_ = false;
  bool pointerSeen_ = false;
  QPoint pointer_;
  const Engine* lastEngine_ = nullptr;
  const Engine* titleEngine_ = nullptr;
  qint64 lastChange_ = -1;
  qint64 frames_ = 0;
  bool playedToTheEnd_ = false;
};

}  // namespace kalvora::player
