#pragma once
// The plain message windows of the device manager: the wait window, the
// information dialog and the progress window.

#include <QString>

void pokazCzekaj(const QString& tekst);
void ukryjCzekaj();
void pokazInformacje(const QString& tekst);
void pokazPostep(const QString& tekst);
void ukryjPostep();
