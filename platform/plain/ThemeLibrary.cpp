#include "ThemeLibrary.h"

namespace kalvora {

bool InitThemeLibrary() { return false; }
void FreeThemeLibrary() {}
bool ThemeLibraryLoaded() { return false; }
bool IsThemeActive() { return false; }
bool UseThemes() { return ThemeLibraryLoaded() && IsThemeActive(); }

}  // namespace kalvora
