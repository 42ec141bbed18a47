#pragma once
// Readout of the device memory into files, and the erase.

#include <QString>

// The whole readout (link, transfer, backup, delivery, erase, viewer).
void odczytajPamiec();
// Transfer of the device memory into KOLVTEMP.$$$ (etapOdczytu "tempo_mempo").
void przeniesDane();
// Makes KOLVEX.ARC and today's day folder; sets podkatalogArchiwum.
void przygotujArchiwum();
// Fixes the delivery's files (plikDocelowy becomes the target's full path),
// starts the journal and copies the target file to its backup. `pominiete`:
// the temporary file's first bytes that an earlier readout delivered.
void zrobKopieZapasowa(qint64 pominiete = 0);
// Copies KOLVTEMP.$$$ to the target file and to a new archive file, both
// flushed to the disk before it returns without an error.
void zapiszDoPlikow();
// Clean-up of a readout stage that the user cancelled.
void przerwijEtap(const QString& etap);
// Erase of the device memory after the user's confirmation.
void skasujPamiec();

// Helpers the other device operations share.
// The erase warning of the decision dialog; `spowoduje` is the verb as the
// caller words it.
QString ostrzezenieKasowania(const QString& spowoduje);
// Asks in diaOkienkoDecyzyjne; true when the user chose optTak and pressed
// "&Kontynuuj".
bool zapytajOKasowanie(const QString& ostrzezenie);
// The confirmed erase: wait window, KV3_Erase, its error or the success text.
void wykonajKasowanie(const QString& tekstBledu, const QString& tekstSukcesu);
