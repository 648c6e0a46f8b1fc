#pragma once
// The theme library hooks of the check list and the range bars. There is no separate theme
// library to load: nothing is ever loaded, so both draw their own parts through the
// application's Qt style, which follows the desktop's look by itself.
namespace kalvora {

bool InitThemeLibrary();    // false: no theme library was loaded
void FreeThemeLibrary();    // nothing to free
bool ThemeLibraryLoaded();  // always false
bool IsThemeActive();       // always false
bool UseThemes();           // loaded and active: always false

}  // namespace kalvora
