#pragma once
// The slideshow's music: its titles one after the other, from the first again after the last,
// for as long as the show runs. A title is played by the ffplay program in a process of its
// own, so a missing sound device or a broken file can never take the show down; without
// ffplay the show stays silent (and says why). The music ends with the player, even
// when the player is killed.
#include <QElapsedTimer>
#include <QObject>
#include <QStringList>
#include <memory>

namespace kalvora {
class ChildProgram;
}

namespace kalvora::player {

class Music : public QObject {
  Q_OBJECT
 public:
  explicit Music(const QStringList& titles, QObject* parent = nullptr);
  ~Music() override;
  void start();
  void stop();

 signals:
  // ffplay could not be started (error as the system says it; ENOENT: not installed).
  void cannotStart(int error);

 private:
  void playTitle(int index);
  void finished();

  QStringList titles_;
  int current_ = -1;
  int failures_ = 0;
  std::unique_ptr<ChildProgram> child_;
  QElapsedTimer started_;
};

}  // namespace kalvora::player
