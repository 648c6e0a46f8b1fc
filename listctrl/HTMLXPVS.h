#pragma once
// The check list's theme library loader: the one in platform/ serves the range bars too.
#include "ThemeLibrary.h"
