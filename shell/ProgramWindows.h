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

// The windows' short name for LanguageText: a text by id with its German fallback.
inline QString Text(int id, const char* german) { return LanguageText(id, german); }

}  // namespace shellwin
