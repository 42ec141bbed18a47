#pragma once
// The program's own version, for the About window and the footer of prints.

#include <QString>

// "1.00".
QString wersjaProgramu();
