#include "Archiwum.h"

#include "Obsluga_statusu.h"
#include "Raport.h"
#include "kvpaths.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QTime>
#include <algorithm>

namespace {

// File-status code of a folder that cannot be read.
constexpr uint8_t brakDostepu = 75;

bool same_cyfry(const QString& tekst) {
    return !tekst.isEmpty() &&
           std::all_of(tekst.begin(), tekst.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

// A day folder is named yyyymmdd after a real date.
bool nazwaDnia(const QString& nazwa) {
    return nazwa.size() == 8 && same_cyfry(nazwa) &&
           QDate(nazwa.left(4).toInt(), nazwa.mid(4, 2).toInt(), nazwa.mid(6, 2).toInt()).isValid();
}

// A readout file is named hhnnss.dat (any letter case) after a real time; a copy
// such as "064439 kopia.dat" is no readout, so no two files share a label.
bool nazwaOdczytu(const QString& nazwa) {
    const QString czas = nazwa.left(6);
    return nazwa.size() == 10 && nazwa.endsWith(QStringLiteral(".dat"), Qt::CaseInsensitive) &&
           same_cyfry(czas) &&
           QTime(czas.left(2).toInt(), czas.mid(2, 2).toInt(), czas.mid(4, 2).toInt()).isValid();
}

// A folder that is there but cannot be listed: no access, or a link that leads nowhere.
bool nieczytelny(const QString& sciezka) {
    const QFileInfo info(sciezka);
    if (info.isSymLink() && !info.exists())
        return true;
    return info.isDir() && !(info.isReadable() && info.isExecutable());
}

} // namespace

QString dataZNazwyKatalogu(const QString& nazwa) {
    return nazwa.right(2) + u'-' + nazwa.mid(4, 2) + u'-' + nazwa.left(4);
}

QString czasZNazwyPliku(const QString& nazwa) {
    return nazwa.left(2) + u':' + nazwa.mid(2, 2) + u':' + nazwa.mid(4, 2);
}

int64_t kluczZOpisu(const QString& opis) {
    const auto bajt = [&](qsizetype od) { return static_cast<uint8_t>(opis.mid(od, 2).toUInt()); };
    return Raport::DateToLong(opis.mid(6, 4).toInt(), bajt(3), bajt(0), bajt(11), bajt(14),
                              bajt(17));
}

uint8_t przegladajArchiwum(QVector<Odczyt>& lista) {
    lista = {Odczyt{}};
    const QString archiwum = kv::resolveName(X.katalogProgramu, QStringLiteral("KOLVEX.ARC"));
    if (!QFileInfo::exists(archiwum))
        return 2;
    // Folders that cannot be read are skipped and told once, after the scan.
    QStringList pominiete;
    if (nieczytelny(archiwum))
        pominiete << archiwum;
    const QDir katalog(archiwum);
    const QStringList dni = katalog.entryList(
        QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Unsorted);
    QVector<Odczyt> znalezione;
    QSet<QString> opisy;
    for (const QString& dzien : dni) {
        if (!nazwaDnia(dzien))
            continue;
        const QString sciezkaDnia = kv::joinPath(archiwum, dzien);
        if (nieczytelny(sciezkaDnia)) {
            pominiete << sciezkaDnia;
            continue;
        }
        // A candidate that is a file lists nothing; name filters ignore letter case.
        // In name order, so that of two names differing in letter case the same one
        // is taken every time.
        const QStringList pliki =
            QDir(sciezkaDnia)
                .entryList({QStringLiteral("*.dat")}, QDir::Files | QDir::Hidden, QDir::Name);
        const QString data = dataZNazwyKatalogu(dzien);
        for (const QString& plik : pliki) {
            if (!nazwaOdczytu(plik))
                continue;
            Odczyt o;
            o.opis = data + u' ' + czasZNazwyPliku(plik);
            // Labels name readouts: one file per label.
            if (opisy.contains(o.opis))
                continue;
            opisy.insert(o.opis);
            o.sciezka = kv::joinPath(sciezkaDnia, plik);
            o.klucz = kluczZOpisu(o.opis);
            znalezione.append(o);
        }
    }
    if (!znalezione.isEmpty())
        lista = std::move(znalezione);
    sortujOdczyty(lista);
    if (!pominiete.isEmpty())
        pokazStatusPliku(
            brakDostepu, pominiete.first(),
            pominiete.size() == 1
                ? QStringLiteral("Odczyty z tego folderu pominięto.")
                : QStringLiteral("Pominięto folderów archiwum: %1.").arg(pominiete.size()),
            true);
    return 0;
}

void sortujOdczyty(QVector<Odczyt>& lista) {
    if (lista.size() < 2)
        return;
    std::stable_sort(lista.begin(), lista.end(),
                     [](const Odczyt& a, const Odczyt& b) { return a.klucz < b.klucz; });
    QCoreApplication::processEvents();
}
