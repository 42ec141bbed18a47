#pragma once
// Readout of the device memory into files, and the erase.

#include "basStatusy.h"

#include <QString>

// The stages of a readout that a cancel or an error has to undo.
enum class EtapOdczytu : uint8_t {
    Przenoszenie,  // the transfer into KOLVTEMP.$$$
    KopiaZapasowa, // the backup of the target
    DoPliku,       // the delivery into the target and the archive file
};

// The whole readout (link, transfer, backup, delivery, erase, viewer).
Skutek odczytajPamiec();
// Transfer of the device memory into KOLVTEMP.$$$ (EtapOdczytu::Przenoszenie).
Skutek przeniesDane();
// Makes KOLVEX.ARC and today's day folder; sets podkatalogArchiwum. False
// when the day folder could not be made (reported).
bool przygotujArchiwum();
// Fixes the delivery's files (plikDocelowy becomes the target's full path),
// starts the journal and copies the target file to its backup. `pominiete`:
// the temporary file's first bytes that an earlier readout delivered.
Skutek zrobKopieZapasowa(qint64 pominiete = 0);
// Copies KOLVTEMP.$$$ to the target file and to a new archive file, both
// flushed to the disk before it answers Dobrze.
Skutek zapiszDoPlikow();
// Clean-up of a readout stage that the user cancelled. False when the clean-up
// itself reported an error.
bool przerwijEtap(EtapOdczytu etap);
// Erase of the device memory after the user's confirmation.
Skutek skasujPamiec();

// Helpers the other device operations share.
// The erase warning of the decision dialog; `spowoduje` is the verb as the
// caller words it.
QString ostrzezenieKasowania(const QString& spowoduje);
// Asks in diaOkienkoDecyzyjne; true when the user chose optTak and pressed
// "&Kontynuuj".
bool zapytajOKasowanie(const QString& ostrzezenie);
// The confirmed erase: wait window, KV3_Erase, its error or the success text.
// True when the device was erased.
bool wykonajKasowanie(const QString& tekstBledu, const QString& tekstSukcesu);
