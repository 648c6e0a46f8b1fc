#pragma once
// Small helpers of the main window for messages by language id. The other windows are reached
// through their instances (the shell's own) or TMainForm::Links (WindowLinks.h).
#include <QApplication>
#include <QString>

#include "Language.h"
#include "Prompter.h"

namespace shellwin {

inline void Inform(const QString& text) {
  kalvora::CurrentPrompter().message(kalvora::MsgKind::Information, QString(), text, kalvora::mbOk);
}
inline void InformId(int id) { Inform(GetLanguageText(id)); }
inline bool AskYes(const QString& text) {
  return kalvora::CurrentPrompter().message(kalvora::MsgKind::Confirmation, QString(), text,
                                            kalvora::mbYes | kalvora::mbNo) == kalvora::mrYes;
}

// A text by id with a fallback for the messages that must be readable even without texts.
inline QString Text(int id, const char* fallback) {
  const QString t = GetLanguageText(id);
  return t.isEmpty() ? QString::fromUtf8(fallback) : t;
}

}  // namespace shellwin
