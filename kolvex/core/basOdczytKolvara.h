#pragma once
// Readout of the device memory into files, and the erase. Both take the
// settings, a progress sink and a decision source, and answer their outcome;
// they show nothing and set no result code.

#include "basPostep.h"
#include "basStatusy.h"
#include "basUstawienia.h"

#include <QString>

// The whole readout: link, transfer into KOLVTEMP.$$$, backup, delivery into
// the target and a new archive file, then the erase (unless `kasowac` is
// false). Dobrze carries the success text; Pusty, Przerwane carry what the
// user is told. `cel`, when given, receives the target's full path (for the
// viewer) once it is known.
Wynik odczytajPamiec(const Ustawienia& u, bool kasowac, Postep& postep, Decyzje& decyzje,
                     QString* cel = nullptr);

// Erase of the device memory after the user's confirmation (decyzje).
Wynik skasujPamiec(const Ustawienia& u, Postep& postep, Decyzje& decyzje);

// The confirmed erase on the open link: wait window, KV3_Erase; the error with
// tekstBledu or Dobrze with tekstSukcesu.
Wynik wykonajKasowanie(Postep& postep, const QString& tekstBledu, const QString& tekstSukcesu);

// The erase warning of the decision dialog; `spowoduje` is the verb as the
// caller words it.
QString ostrzezenieKasowania(const QString& spowoduje);
