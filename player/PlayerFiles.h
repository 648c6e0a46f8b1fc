#pragma once
// What the player reads from the archive root: the player settings (Settings.ini), the
// transition catalogue (Effects.ini), its texts (Language.ini, section PLAYER) and its own
// two small files play.ply and intro.ply.
//
// Settings.ini, section SETTINGS, is written by the main program with these value forms:
//   StopDiashowAtEnd  "FALSE" (without case) plays endlessly, anything else once
//   Fullscreen        stored inverted by the main program: "TRUE" (without case) means the
//                     full-screen box was clear, so we play in a window; anything else full screen
//   Manuell           "TRUE" (without case): pictures change on key press, not by time
//   PictureTextVisible, FileNameVisible  "TRUE" (without case) shows caption / file name
//   BKGColor, TextColor  colours as $00BBGGRR integers
//   EffectMode        exactly "ON" (one effect line), "RANDOM" (a line per change), else off
//   Effect            1-based line of Effects.ini used with "ON"
//   TextOffset        distance of the caption above the bottom edge in pixels, 0..750
//   Diashow           folder name (under the root) of the slideshow the main program saved
//                     and asked us to play; written with every save
//   Screensaver       "TRUE" (without case) in a screensaver folder: play endlessly, full
//                     screen, until a key, a click or a move of the mouse
//
// Section DIASHOWS, written only into a CD or screensaver folder: Count and the keys 1..Count,
// the folder names of the slideshows to play one after the other. Its first entry is also the
// Diashow above, so a Diashow written later by a main program that knows no list wins.
#include <BoundedRead.h>

#include <QColor>
#include <QList>
#include <QString>

namespace kalvora::player {

enum class EffectMode { Off, On, Random };

struct PlayerSettings {
  bool endless = false;
  bool fullscreen = true;
  bool manual = false;
  bool captionVisible = false;
  bool fileNameVisible = false;
  QColor background = Qt::black;
  QColor textColor = Qt::black;
  EffectMode effectMode = EffectMode::Off;
  int effect = 1;
  int textOffset = 0;
  QString show;  // Diashow: the slideshow folder to play, empty when not named
  QStringList shows;  // DIASHOWS: the slideshows to play in order; empty when not named
  bool screensaver = false;
  // play.ply
  int framesPerSecond = 25;
  int transitionMs = 1200;  // the longest a transition may take
  int endMs = 2500;         // the end card of a show played once
  // intro.ply
  int introMs = 0;          // title card before the first picture; 0: none
};

// A missing file gives the defaults above.
PlayerSettings ReadPlayerSettings(const QString& root);

// $00BBGGRR; system colours (high byte set) give fallback.
QColor ColorFromTColor(qint64 value, const QColor& fallback);

// One line of Effects.ini: five decimal integers separated by ";"; empty fields do not count
// (the later fields move up), as the main program reads them.
struct EffectLine {
  int code = 1000;
  int delay = 0;
  int grain = 5;
  int passes = 1;
  int wandSize = 0;
};
// False when a field is missing or not a decimal integer, or grain/passes are out of range.
bool ParseEffectLine(const QString& line, EffectLine& out);
// Every line of the file in order; a line that does not parse becomes a plain cut so that
// the numbering of the lines after it stays as the main program counts them.
QList<EffectLine> ReadEffects(const QString& path);

// The player's texts from Language.ini [PLAYER]; German defaults when a key is missing, or when
// its text is far longer than ours or repeats a place marker (%1 twice would repeat a name).
struct PlayerTexts {
  QString windowTitle;   // 100001
  QString noShow;        // 100002: nothing to play
  QString end;           // 100003: shown after the last picture of a show played once
  QString escapeHint;    // 100004: shown briefly at the start
  // What the window tells when a slideshow or its music cannot play (the main program writes
  // these from its own texts, in the user's language).
  QString unreadFile;      // 14150: a list or settings file of a show, %1 the file, %2 why
  QString listShowMissing; // 14151: a slideshow of the list that is not there, %1 its name
  QString listShowRefused; // 14152: a list name that is no folder beside the player
  QString noMusicProgram;  // 14153: ffplay is not installed
  QString musicNotStarted; // 14154: ffplay is there but could not be started
  // Why a file could not be read: 14044 missing, 14040 no regular file, 14041 too large (%1 MB),
  // 10463 no permission, 14045 a read error.
  QString missing, notAFile, tooLarge, denied, readError;
  QString more;  // 10461: "und %1 weitere", how many notices a full window leaves out
};
PlayerTexts ReadPlayerTexts(const QString& root);

// failure as the texts say it; limit is the bound that a file too large went past.
QString ReasonText(const PlayerTexts& texts, ReadFailure failure, qint64 limit = kListFileLimit);

}  // namespace kalvora::player
