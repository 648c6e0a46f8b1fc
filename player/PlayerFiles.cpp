/*
 * Reads the player's settings, its effect catalogue and its texts from files in the archive root,
 * filling each value with a default or a clamped range where the file is missing, empty or out of
 * bounds. ReadPlayerSettings takes Settings.ini, play.ply and intro.ply; ReadEffects turns each
 * line of Effects.ini into an EffectLine through ParseEffectLine; ReadPlayerTexts keeps a
 * Language.ini text only if UsableText accepts it. ReasonText then picks the read-failure wording
 * from the texts already read.
 */
#include "PlayerFiles.h"

#include <IniFile.h>
#include <StringList.h>

#include <algorithm>
#include <array>

namespace kalvora::player {

namespace {
const QString kSettings = QStringLiteral("SETTINGS");

// Longer than any text the main program writes for us, several times over.
constexpr qsizetype kLongestText = 1000;

// A text of Language.ini that the player can show: not past kLongestText, and each place marker
// (%1 .. %99, as QString::arg finds them) in it once at most, so a name put in cannot multiply.
bool UsableText(const QString& text) {
  if (text.size() > kLongestText) return false;
  // One flag per marker number 0..99: a one-digit or two-digit marker always fits. For example "%1
  // and %12" sets flags 1 and 12, while "%1 … %L1" fails on the second 1.
  std::array<bool, 100> seen{};
  for (qsizetype i = 0; i < text.size(); ++i) {
    if (text[i] != '%') continue;
    qsizetype at = i + 1;
    // The localized form %L1 is the same marker as %1, so the L is skipped before the digits are
    // read.
    if (at < text.size() && text[at] == 'L') ++at;
    // A '%' that is not followed by a digit, such as "50%" or "% x", is no marker and is passed
    // over.
    if (at >= text.size() || text[at].digitValue() < 0) continue;
    int marker = text[at].digitValue();
    if (at + 1 < text.size() && text[at + 1].digitValue() >= 0) marker = marker * 10 + text[at + 1].digitValue();
    if (seen[size_t(marker)]) return false;
    seen[size_t(marker)] = true;
  }
  return true;
}

bool UpperIs(const QString& value, const char* expected) {
  return value.trimmed().toUpper() == QLatin1String(expected);
}
}  // namespace

QColor ColorFromTColor(qint64 value, const QColor& fallback) {
  // Negative values and values above 0xFFFFFF give the fallback, so a value with its high byte
  // set, such as 0x80000005, never becomes a colour.
  if (value < 0 || value > 0xFFFFFF) return fallback;
  // The lowest byte is red: 0x0000FF gives QColor(255, 0, 0), and 0xFF0000 gives blue.
  return QColor(int(value & 0xFF), int((value >> 8) & 0xFF), int((value >> 16) & 0xFF));
}

PlayerSettings ReadPlayerSettings(const QString& root) {
  PlayerSettings s;
  IniFile ini(root + "Settings.ini");
  s.endless = UpperIs(ini.readString(kSettings, "StopDiashowAtEnd"), "FALSE");
  // Inverted on purpose, as the header describes: "TRUE" means a window, and a missing key means
  // full screen.
  s.fullscreen = !UpperIs(ini.readString(kSettings, "Fullscreen"), "TRUE");
  s.manual = UpperIs(ini.readString(kSettings, "Manuell"), "TRUE");
  s.captionVisible = UpperIs(ini.readString(kSettings, "PictureTextVisible"), "TRUE");
  s.fileNameVisible = UpperIs(ini.readString(kSettings, "FileNameVisible"), "TRUE");
  s.background = ColorFromTColor(ini.readInteger(kSettings, "BKGColor", 0), Qt::black);
  s.textColor = ColorFromTColor(ini.readInteger(kSettings, "TextColor", 0), Qt::white);
  const QString mode = ini.readString(kSettings, "EffectMode", "OFF");
  // Unlike the TRUE/FALSE keys, the mode is compared exactly, so "on" or " ON" counts as off.
  s.effectMode = mode == "ON" ? EffectMode::On : mode == "RANDOM" ? EffectMode::Random : EffectMode::Off;
  // Values of 0 or below become 1. The upper bound is applied later, in Engine::effectFor, against
  // the number of effect lines.
  s.effect = std::max(1, ini.readInteger(kSettings, "Effect", 1));
  s.textOffset = std::clamp(ini.readInteger(kSettings, "TextOffset", 0), 0, 750);
  // The folder's name as written: blanks at its ends are part of it (the ini file keeps them).
  s.show = ini.readString(kSettings, "Diashow");
  s.screensaver = UpperIs(ini.readString(kSettings, "Screensaver"), "TRUE");
  if (s.screensaver) {
    // Runs until the user comes back; keys end it instead of turning pages.
    s.endless = true;
    s.fullscreen = true;
    s.manual = false;
  }
  // A bad count gives no list rather than a guess.
  const int count = ini.readInteger("DIASHOWS", "Count", 0);
  // Keys are read from 1 up to Count. A Count of 0 or less reads none, and the loop stops at 10000
  // entries.
  for (int i = 1; i <= std::min(count, 10000); ++i) s.shows << ini.readString("DIASHOWS", QString::number(i));
  // The list is kept only when its first entry equals Diashow, so a Diashow written later by a
  // main program that knows no list wins over a stale list.
  if (s.shows.isEmpty() || s.shows.first() != s.show) s.shows.clear();

  IniFile play(root + "play.ply");
  s.framesPerSecond = std::clamp(play.readInteger("PLAY", "FramesPerSecond", 25), 1, 60);
  s.transitionMs = std::clamp(play.readInteger("PLAY", "TransitionMs", 1200), 0, 10000);
  s.endMs = std::clamp(play.readInteger("PLAY", "EndMs", 2500), 0, 60000);
  IniFile intro(root + "intro.ply");
  // Whole seconds are clamped to 0..60 and then turned into milliseconds: 90 gives 60000, and -5
  // gives 0.
  s.introMs = std::clamp(intro.readInteger("INTRO", "Seconds", 0), 0, 60) * 1000;
  return s;
}

bool ParseEffectLine(const QString& line, EffectLine& out) {
  // Empty fields are dropped before counting, so "1000;;5;1;0" has four fields and is refused. Any
  // fields past the fifth are ignored.
  const QStringList fields = line.split(';', Qt::SkipEmptyParts);
  if (fields.size() < 5) return false;
  int v[5];
  for (int i = 0; i < 5; ++i) {
    bool ok = false;
    v[i] = fields[i].trimmed().toInt(&ok, 10);
    if (!ok) return false;
  }
  // The code, v[0], may be any integer. The delay and wand size must not be negative, the grain
  // must be 1..256 and the passes 1..64.
  if (v[1] < 0 || v[2] < 1 || v[2] > 256 || v[3] < 1 || v[3] > 64 || v[4] < 0) return false;
  out = EffectLine{v[0], v[1], v[2], v[3], v[4]};
  return true;
}

QList<EffectLine> ReadEffects(const QString& path) {
  StringList lines;
  lines.loadFromFile(path);
  QList<EffectLine> result;
  for (const QString& l : lines.lines()) {
    EffectLine e;
    // The default EffectLine is appended instead of skipping the line, so line n of the file stays
    // entry n-1.
    if (!ParseEffectLine(l, e)) e = EffectLine{};
    result.append(e);
  }
  return result;
}

PlayerTexts ReadPlayerTexts(const QString& root) {
  IniFile ini(root + "Language.ini");
  auto text = [&](const char* id, const QString& def) {
    const QString t = ini.readString("PLAYER", id);
    // An empty text counts as missing, so a key written empty also falls back to the German
    // default.
    return t.isEmpty() || !UsableText(t) ? def : t;
  };
  PlayerTexts t;
  t.windowTitle = text("100001", QStringLiteral("Diashow"));
  t.noShow = text("100002", QStringLiteral("Es wurde keine gespeicherte Diashow gefunden."));
  t.end = text("100003", QStringLiteral("Ende der Diashow"));
  t.escapeHint = text("100004", QStringLiteral("Esc beendet die Diashow"));
  t.unreadFile = text("14150", QStringLiteral("Die Datei „%1“ der Diashow kann nicht gelesen werden: %2."));
  t.listShowMissing = text("14151", QStringLiteral("Die Diashow „%1“ der Liste fehlt."));
  t.listShowRefused =
      text("14152", QStringLiteral("Die Diashow „%1“ der Liste wird nicht abgespielt: ihr Name ist kein Ordner "
                                   "neben dem Abspielprogramm."));
  t.noMusicProgram =
      text("14153", QStringLiteral("Die Musik kann nicht abgespielt werden: das Programm ffplay (Paket ffmpeg) ist "
                                   "nicht installiert."));
  t.musicNotStarted =
      text("14154", QStringLiteral("Die Musik kann nicht abgespielt werden: das Programm ffplay ließ sich nicht "
                                   "starten."));
  t.missing = text("14044", QStringLiteral("fehlt"));
  t.notAFile = text("14040", QStringLiteral("keine gewöhnliche Datei"));
  t.tooLarge = text("14041", QStringLiteral("größer als %1 MB"));
  t.denied = text("10463", QStringLiteral("keine Berechtigung zum Lesen"));
  t.readError = text("14045", QStringLiteral("kann nicht gelesen werden"));
  t.more = text("10461", QStringLiteral("und %1 weitere"));
  return t;
}

QString ReasonText(const PlayerTexts& texts, ReadFailure failure, qint64 limit) {
  switch (failure) {
    case ReadFailure::None: return QString();
    case ReadFailure::Missing: return texts.missing;
    case ReadFailure::NotAFile: return texts.notAFile;
    // The limit is in bytes and is shown in whole megabytes, rounded down: 50·2²⁰ bytes gives 50.
    case ReadFailure::TooLarge: return QString(texts.tooLarge).arg(limit >> 20);
    case ReadFailure::Denied: return texts.denied;
    case ReadFailure::ReadError: return texts.readError;
  }
  return QString();
}

}  // namespace kalvora::player
