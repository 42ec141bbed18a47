#pragma once
// The report engine, bound by name at run time from the program folder.
// Without the library every call answers as a failed engine would.

#include "vorlib.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVector>

namespace Raport {

// Loads the library; false when it cannot be loaded or lacks a function.
bool zaladuj(const QString& sciezka);
// The library's file name in a folder; without one, where the programs ship it.
QString sciezkaBiblioteki(const QString& katalog);

int32_t Open();
void Close(int32_t uchwyt);
// The last cyfry digits of external numbers shown as X in everything the engine
// gives, set before the first readout; an engine without the call fails it.
uint8_t HideDigits(int32_t uchwyt, int32_t cyfry);
// The tariff that prices calls the exchange gave no cost (kazde: every outgoing
// call), set before the first readout; an empty path sets none. komunikat gets
// the engine's reason for a refusal, naming the line. An engine without the
// call refuses every tariff.
uint8_t SetTariff(int32_t uchwyt, const QString& sciezka, bool kazde, QString& komunikat);
uint8_t InsertDataBlock(int32_t uchwyt, const QString& sciezka, int32_t pozycja);
// Several readouts at pozycja onwards, read side by side; statusy gets one
// status per file, as InsertDataBlock would give them one at a time (which
// is what an engine without the call gets).
void InsertDataBlocks(int32_t uchwyt, const QStringList& sciezki, int32_t pozycja,
                      QVector<uint8_t>& statusy);
uint8_t RemoveDataBlock(int32_t uchwyt, int32_t pozycja);
// The text goes in cut or padded with blanks to 256 characters.
uint8_t Filter(int32_t uchwyt, const QString& tekst, int32_t* liczba);
// The line as the engine gives it: up to the first NUL or all 256 bytes.
uint8_t GetReportLine(int32_t uchwyt, QByteArray& linia, int32_t indeks);
// The whole Numer of a call record (the line shows a longer one cut); empty
// where the engine cannot give it.
uint8_t GetNumber(int32_t uchwyt, QByteArray& numer, int32_t indeks);
int64_t DateToLong(int32_t rok, uint8_t miesiac, uint8_t dzien, uint8_t godzina, uint8_t minuta,
                   uint8_t sekunda);
uint8_t GetVersion(uint8_t* a, uint8_t* b, int32_t* c);
// Totals of lines of the filter result, and of the marked ones (one mark per line).
uint8_t GetTotals(int32_t uchwyt, int32_t pierwsza, int32_t liczba, VRL_Totals* sumy);
uint8_t GetMarkedTotals(int32_t uchwyt, const QVector<bool>& zaznaczenia, VRL_Totals* sumy);

// Groups of the filter result (VRL_BY_*); like the totals, an engine without
// them still loads, and these answer as a missing engine does.
uint8_t Group(int32_t uchwyt, int32_t podzial, int32_t* grup);
// Group indeks: its key (Windows-1250, as the report shows it) and its sums.
uint8_t GetGroup(int32_t uchwyt, int32_t indeks, QByteArray& klucz, VRL_Totals& sumy);

} // namespace Raport
