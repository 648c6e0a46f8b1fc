#pragma once
// The player without its window: the show, the settings, the schedule and the frames.
// The window asks for the frame of the moment and forwards keys; tests do the same with a
// TestClock.
#include "PlayerFiles.h"
#include "Schedule.h"
#include "Show.h"
#include "Transition.h"

#include <QHash>
#include <QImage>
#include <QSet>
#include <QSize>

namespace kalvora::player {

// What kept a slideshow from playing: in the user's language for the window, in English for
// the log. Each is said once.
struct PlayerNotes {
  QStringList window;
  QStringList log;
  void add(const QString& logLine, const QString& text);

 private:
  QSet<QString> said_;  // window as a set: a list of 10,000 names is looked up in it each
};

// Everything the player needs from the archive root, read once at start.
struct PlayerSetup {
  Show show;            // the first of folders that could be read
  QStringList folders;  // every slideshow to play, in order
  PlayerSettings settings;
  QList<EffectLine> effects;
  PlayerTexts texts;
  PlayerNotes notes;    // slideshows named or found that cannot play
};

// Reads the root's files and the show in showFolder (empty: those Settings.ini names, else the
// one saved last). False when no show was found or none could be read; *error names what is
// missing. A slideshow of the list that is missing or refused, and one that cannot be read, goes
// into setup.notes.
bool LoadSetup(const QString& root, const QString& showFolder, PlayerSetup& setup, QString* error);

// When show could not be read (ReadShow, CheckShowFiles), notes say which file and why.
void NoteUnread(const Show& show, const PlayerTexts& texts, PlayerNotes& notes);
// Reads the show in folder; when it cannot be read, notes say which file and why.
bool ReadShowNoted(const QString& folder, const PlayerTexts& texts, Show& show, PlayerNotes& notes,
                   QString* error = nullptr);

class Engine {
 public:
  Engine(PlayerSetup setup, const Clock& clock, quint32 seed = 1);
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  const PlayerSetup& setup() const { return setup_; }
  Frame frame() const { return schedule_.frameAt(clock_.nowMs()); }
  bool finished() const { return schedule_.finished(clock_.nowMs()); }
  void next() { schedule_.next(clock_.nowMs()); }
  void previous() { schedule_.previous(clock_.nowMs()); }

  // The transition into the picture of the given change.
  TransitionLook transitionFor(qint64 change) const;
  int transitionMsFor(qint64 change) const;

  // The whole screen at this moment.
  QImage render(QSize size);
  // One picture on the background with its caption and name, as it stands after its transition.
  QImage slideImage(int index, QSize size);

 private:
  const EffectLine* effectFor(qint64 change) const;
  QImage backgroundImage(QSize size) const;
  QImage cardImage(const QString& text, QSize size) const;
  void drawText(QImage& image, const QString& text, int pixelSize, QRect box, int flags) const;

  PlayerSetup setup_;
  const Clock& clock_;
  quint32 seed_;
  Schedule schedule_;
  QSize cacheSize_;
  QHash<int, QImage> cache_;
};

}  // namespace kalvora::player
