#pragma once
// The program's start sequence, the part of main() before the message loop: system facts, the
// user-interface language and Qt's own texts in it, then every window. The application object
// must exist (main() makes it and names it).
void StartProgram();
