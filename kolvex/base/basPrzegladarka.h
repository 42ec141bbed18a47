#pragma once
// The viewer of the target file.

#include "basSzukanie.h"

#include <QString>

// Starts the configured viewer (przegladarka) on plikDocelowy (a full path
// inside the working folder). False when there is no such file or the viewer
// could not be started; that has been reported.
bool uruchomPrzegladarke();
// The program at this path is our viewer (vidora, in any letter case), which
// answers the request to show its window.
bool naszaPrzegladarka(const QString& sciezka);
