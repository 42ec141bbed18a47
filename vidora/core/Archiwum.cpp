/*
 * Builds the list of archive readouts that the viewer offers. przegladajArchiwum asks kvarchive
 * for the archive folder and its readouts, then turns each day folder and file name into a label
 * dd-mm-yyyy hh:nn:ss, a full path and a sort key, and sorts the list oldest first. The key comes
 * from Raport::DateToLong, so without a loaded engine every key is 0 and the archive's own order
 * stays. Folders the archive could not read are handed back so that pokazPominiete can tell of
 * them in one message.
 */
#include "Archiwum.h"

#include "Obsluga_statusu.h"
#include "Raport.h"
#include "kvarchive.h"
#include "kvpaths.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <algorithm>
#include <filesystem>

namespace {

// File-status code of a folder that cannot be read.
constexpr uint8_t brakDostepu = 75;

} // namespace

// The day folder yyyymmdd is turned around: "20020527" gives "27" + "05" + "2002", so
// "27-05-2002".
QString dataZNazwyKatalogu(const QString& nazwa) {
    return nazwa.right(2) + u'-' + nazwa.mid(4, 2) + u'-' + nazwa.left(4);
}

QString czasZNazwyPliku(const QString& nazwa) {
    return nazwa.left(2) + u':' + nazwa.mid(2, 2) + u':' + nazwa.mid(4, 2);
}

// Reads the fields back from fixed places in the label. For "27-05-2002 06:44:39" the day is at 0,
// the month at 3, the year at 6, the hour at 11, the minute at 14 and the second at 17.
int64_t kluczZOpisu(const QString& opis) {
    const auto bajt = [&](qsizetype od) { return static_cast<uint8_t>(opis.mid(od, 2).toUInt()); };
    return Raport::DateToLong(opis.mid(6, 4).toInt(), bajt(3), bajt(0), bajt(11), bajt(14),
                              bajt(17));
}

uint8_t przegladajArchiwum(QVector<Odczyt>& lista, QStringList* pominiete) {
    // Even when nothing is found the list holds one empty readout; only a non-empty scan replaces
    // it.
    lista = {Odczyt{}};
    if (pominiete)
        pominiete->clear();
    const std::filesystem::path znalezione = kv::archive::find(
        kv::toFsPath(X.katalogProgramu.isEmpty() ? QStringLiteral(".") : X.katalogProgramu));
    if (znalezione.empty())
        return 2;
    // The name as the program folder lists it, after the folder as given.
    const QString archiwum = kv::joinPath(X.katalogProgramu, kv::fromFsPath(znalezione.filename()));
    // The scan also returns 2 when the found name, joined to the program folder as given, does not
    // exist.
    if (!QFileInfo::exists(archiwum))
        return 2;
    // Which entries are readouts, and their order, is the archive's own rule.
    const kv::archive::Listing spis = kv::archive::list(kv::toFsPath(archiwum));
    QVector<Odczyt> odczyty;
    for (const kv::archive::Readout& r : spis.readouts) {
        Odczyt o;
        const QString dzien = kv::fromFsPath(r.day), plik = kv::fromFsPath(r.file);
        o.opis = dataZNazwyKatalogu(dzien) + u' ' + czasZNazwyPliku(plik);
        o.sciezka = kv::joinPath(kv::joinPath(archiwum, dzien), plik);
        o.klucz = kluczZOpisu(o.opis);
        odczyty.append(o);
    }
    if (!odczyty.isEmpty())
        lista = std::move(odczyty);
    sortujOdczyty(lista);
    // Folders that cannot be read are skipped; the caller tells of them.
    if (pominiete) {
        pominiete->clear();
        for (const auto& f : spis.unreadable)
            pominiete->append(kv::fromFsPath(f));
    }
    return 0;
}

void pokazPominiete(const QStringList& pominiete) {
    if (pominiete.isEmpty())
        return;
    pokazStatusPliku(brakDostepu, pominiete.front(),
                     pominiete.size() == 1
                         ? QStringLiteral("Odczyty z tego folderu pominięto.")
                         : QStringLiteral("Pominięto folderów archiwum: %1.").arg(pominiete.size()),
                     true);
}

void sortujOdczyty(QVector<Odczyt>& lista) {
    if (lista.size() < 2)
        return;
    // The stable sort keeps the archive's listing order among equal keys. With no engine loaded,
    // every key is 0 and so every readout counts as equal.
    std::stable_sort(lista.begin(), lista.end(),
                     [](const Odczyt& a, const Odczyt& b) { return a.klucz < b.klucz; });
    QCoreApplication::processEvents();
}
