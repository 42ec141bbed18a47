/*
 * Puts a tariff file into the report engine and describes the outcome. ustaw sets it once on the
 * main engine; zmien tries the file on a separate engine, then unloads the readouts, sets the
 * tariff and reloads them. Both leave the accepted path, or nothing, in X.taryfaWUzyciu, which
 * opis reads.
 */
#include "Taryfa.h"

#include "Obsluga_statusu.h"
#include "Raport.h"
#include "XZmienne.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>
#include <QVector>

namespace Taryfa {

namespace {

// True only for VRL_OK; any other result shows a warning with the native path and the engine's
// reason, then returns false.
bool przyjeta(uint8_t wynik, const QString& sciezka, const QString& powod, QWidget* rodzic) {
    if (wynik == VRL_OK)
        return true;
    komunikat(QStringLiteral("Taryfa z pliku %1 nie została użyta:\n%2\nKoszty są takie, jak "
                             "podała centrala.")
                  .arg(QDir::toNativeSeparators(sciezka), powod),
              QMessageBox::Warning, QMessageBox::Ok, rodzic);
    return false;
}

// The readouts in the engine, in its order.
QStringList wczytane() {
    // Command-line mode loads only the readout the argument named.
    if (X.trybLiniiKomend)
        return {X.odczytArgumentu};
    QStringList sciezki;
    for (const Odczyt& o : X.odczytyWybrane)
        sciezki << o.sciezka;
    return sciezki;
}

} // namespace

void ustaw(const QString& sciezka, bool kazde, QWidget* rodzic) {
    QString powod;
    const uint8_t wynik = Raport::SetTariff(X.uchwytRaportu, sciezka, kazde, powod);
    X.taryfaWUzyciu = przyjeta(wynik, sciezka, powod, rodzic) ? sciezka : QString();
}

bool zmien(const QString& sciezka, bool kazde, QWidget* rodzic) {
    // Tried apart first: the readouts are taken out only for a tariff that holds.
    const int32_t proba = Raport::Open();
    QString powod;
    uint8_t wynik = Raport::SetTariff(proba, sciezka, kazde, powod);
    Raport::Close(proba);
    if (!przyjeta(wynik, sciezka, powod, rodzic))
        return false;

    const QStringList sciezki = wczytane();
    // Blocks are removed from the last index down, so each index still names a block that exists:
    // with three readouts, 2, then 1, then 0.
    for (qsizetype i = sciezki.size(); i-- > 0;)
        Raport::RemoveDataBlock(X.uchwytRaportu, static_cast<int32_t>(i));
    wynik = Raport::SetTariff(X.uchwytRaportu, sciezka, kazde, powod);
    // Changed on the disk since the trial: the readouts come back without a tariff.
    const bool ok = przyjeta(wynik, sciezka, powod, rodzic);
    if (!ok) // the engine keeps the tariff before a refusal
        Raport::SetTariff(X.uchwytRaportu, QString(), false, powod);
    X.taryfaWUzyciu = ok ? sciezka : QString();
    QVector<uint8_t> statusy;
    // Readouts go back from block 0 in list order; statusy holds one status per file, shown with
    // that file's name.
    Raport::InsertDataBlocks(X.uchwytRaportu, sciezki, 0, statusy);
    for (qsizetype i = 0; i < statusy.size(); ++i)
        pokazStatusRaportu(statusy[i], QString(),
                           QStringLiteral("Odczyt ") + QFileInfo(sciezki[i]).fileName(), true);
    // True once the trial took the file, even if the second setting was refused.
    return true;
}

QString opis() {
    if (X.taryfaWUzyciu.isEmpty())
        return QStringLiteral("Koszty podane przez centralę (bez taryfy).");
    return QStringLiteral("Taryfa: %1%2. Koszt oznaczony %3 wyliczono z taryfy; sumy mogą go "
                          "zawierać.")
        .arg(QDir::toNativeSeparators(X.taryfaWUzyciu),
             X.ustawienia.liczba(KluczINI::TaryfaKazde) != 0
                 ? QStringLiteral(" (wycenia każde połączenie wychodzące)")
                 : QString(),
             QChar(VRL_COST_MARK));
}

} // namespace Taryfa
