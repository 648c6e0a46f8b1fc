#pragma once
// The program's own texts as written in its source files (UTF-8, German with umlauts).
#include <QString>

namespace kalvora {

inline QString u(const char* s) { return QString::fromUtf8(s); }

}  // namespace kalvora
