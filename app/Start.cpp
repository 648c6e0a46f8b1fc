#include "Start.h"

#include "Language.h"
#include "QtTranslations.h"
#include "SystemInfo.h"
#include "Windows.h"

void StartProgram() {
  WindowsInfo();   // gathered once, before any window
  LoadLanguage();  // the main window's set-up already looks texts up
  InstallQtTranslations(CurrentLanguage());
  CreateWindows();
}
