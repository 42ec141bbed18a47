#pragma once
// The catalogue of the readouts in the archive folder KOLVEX.ARC\yyyymmdd\hhnnss.DAT.

#include "XZmienne.h"

#include <QStringList>
#include <QVector>
#include <cstdint>

// Rebuilds lista from the archive; 0 = scanned, 2 = no archive folder. The
// readouts are those of the archive's own rule (kvarchive.h), so each label names
// one file. Folders that cannot be read are skipped and go to pominiete.
uint8_t przegladajArchiwum(QVector<Odczyt>& lista, QStringList* pominiete = nullptr);
// Tells once of the skipped folders, with the file-status message 75; nothing
// for none.
void pokazPominiete(const QStringList& pominiete);
// Oldest first; equal keys keep their order.
void sortujOdczyty(QVector<Odczyt>& lista);
// "20020527" -> "27-05-2002".
QString dataZNazwyKatalogu(const QString& nazwa);
// "064439.DAT" -> "06:44:39".
QString czasZNazwyPliku(const QString& nazwa);
// The engine's key of a label dd-mm-yyyy hh:nn:ss.
int64_t kluczZOpisu(const QString& opis);
