// What a benchmark of the program's windows needs: the program folder the main window starts on,
// made as the start-up tests make theirs (the built program's data files, its sample music and its
// player folder, so the start finds everything it looks for), and answers to the program's
// questions from the tests' scripted prompter, so a benchmark never waits for a user; what was
// asked is named on stderr.
#pragma once

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <algorithm>
#include <cstdio>

#include "ScriptedPrompter.h"
#include "TreeCopy.h"

// Fills appDir (ending in "/") from the built program's folder; false when something is missing.
inline bool MakeProgramFolder(const QString& appDir) {
  const QString bin = QString(KALVORA_BIN_DIR) + "/";
  bool ok = QDir().mkpath(appDir);
  for (const char* f : {"Generator.ini", "Language.ini", "Effects.ini", "Bumble Bee - Tessaro.mp3"})
    ok = QFile::copy(bin + f, appDir + f) && ok;
  copyTree(bin + "diashow", appDir + "diashow");
  // No tips or notices at start.
  for (const char* f : {"NoTip.ini", "NoWer.ini", "NoZuschneidenTip2.ini"})
    ok = QFile(appDir + f).open(QIODevice::WriteOnly) && ok;
  if (!QFileInfo(appDir + "diashow/Slidoplay").isExecutable()) ok = false;
  if (!ok)
    std::fprintf(stderr, "the program folder %s could not be made from %s\n", qPrintable(appDir), qPrintable(bin));
  return ok;
}

// Names on stderr the questions asked after the first `from`; their number.
inline int NameQuestions(const kalvora::ScriptedPrompter& prompter, std::size_t from = 0) {
  const auto& asked = prompter.questions();
  for (std::size_t i = from; i < asked.size(); ++i)
    std::fprintf(stderr, "the program asked (%s): %s\n", qPrintable(asked[i].what), qPrintable(asked[i].text));
  return int(asked.size() - std::min(from, asked.size()));
}
