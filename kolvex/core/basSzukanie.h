#pragma once
// Finding a program to start (the viewer, kolvar-sync).

#include <QString>

// Full path of the program to start for a name; empty when none is found.
QString znajdzProgram(const QString& nazwa);
