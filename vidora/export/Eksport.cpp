#include "Eksport.h"

#include "Obsluga_statusu.h"
#include "Raport.h"
#include "Wydruk.h"
#include "XZmienne.h"
#include "kvfile.h"
#include "reportcsv.h"

#include <QGuiApplication>
#include <algorithm>
#include <string_view>

namespace {

// Written to the file in pieces of about this size.
constexpr std::size_t porcja = 1 << 20;

std::string_view widok(const QByteArray& b) {
    return {b.constData(), static_cast<std::size_t>(b.size())};
}

// Writes what was gathered; false (and told) when the file does not take it.
bool wypisz(kv::AtomicFile& plik, reportcsv::Writer& w) {
    const std::string dane = w.take();
    if (plik.write(dane.data(), static_cast<qint64>(dane.size())) ==
        static_cast<qint64>(dane.size()))
        return true;
    pokazStatusPliku(kodPliku(plik.result()), plik.target(), QString(), true);
    return false;
}

bool brakLinii() {
    if (saLinie())
        return false;
    komunikat(QStringLiteral("Brak linii do eksportu."));
    return true;
}

} // namespace

bool zapiszCsv(const QString& sciezka) {
    if (brakLinii())
        return false;
    QByteArray naglowek;
    if (const uint8_t status = Raport::GetReportLine(X.uchwytRaportu, naglowek, VRL_HEADING_LINE);
        status != VRL_OK) {
        pokazStatusRaportu(status, QString(), QString(), true);
        return false;
    }
    kv::AtomicFile plik(sciezka);
    if (!plik.open(QIODevice::WriteOnly)) {
        pokazStatusPliku(kodPliku(plik.result()), sciezka, QString(), true);
        return false;
    }
    // A million lines take about a second: no events meanwhile, so the lines
    // and the marks cannot change under the export.
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    reportcsv::Writer w(reportcsv::columnsOf(widok(naglowek)));
    w.text() = reportcsv::kBom;
    w.headingsRow();
    const bool wszystkie =
        std::none_of(X.zaznaczenia.cbegin(), X.zaznaczenia.cend(), [](bool z) { return z; });
    bool ok = true;
    QByteArray linia, numer;
    for (int32_t n = 0; ok && n < X.liczbaLinii; ++n) {
        if (!wszystkie && !(n < X.zaznaczenia.size() && X.zaznaczenia.at(n)))
            continue;
        if (const uint8_t status = Raport::GetReportLine(X.uchwytRaportu, linia, n);
            status != VRL_OK) {
            pokazStatusRaportu(status, QString(), QString(), true);
            ok = false;
            break;
        }
        // A call record goes field by field, any other line whole.
        VRL_Totals t{};
        const bool rekord = Raport::GetTotals(X.uchwytRaportu, n, 1, &t) == VRL_OK && t.calls == 1;
        // The whole number: the line shows one longer than its column cut.
        if (rekord)
            Raport::GetNumber(X.uchwytRaportu, numer, n);
        w.lineRow(widok(linia), rekord, rekord ? widok(numer) : std::string_view());
        if (w.text().size() >= porcja)
            ok = wypisz(plik, w);
    }
    ok = ok && wypisz(plik, w);
    if (ok) {
        const kv::FileResult wynik = plik.commit();
        ok = wynik.ok();
        if (!ok)
            pokazStatusPliku(kodPliku(wynik), sciezka, QString(), true);
    } else {
        plik.discard();
    }
    QGuiApplication::restoreOverrideCursor();
    return ok;
}

void eksportujCsv(QWidget* glowne) {
    if (X.drukowanie || brakLinii())
        return;
    const QString plik = plikDoZapisu(glowne, QStringLiteral("Plik CSV (*.csv)"),
                                      QStringLiteral("Raport.csv"), true);
    if (!plik.isEmpty() && zapiszCsv(plik))
        komunikat(QStringLiteral("Zapisano plik ") + plik, QMessageBox::Information,
                  QMessageBox::Ok, glowne);
}

void eksportujPdf(QWidget* glowne) {
    if (X.drukowanie || brakLinii())
        return;
    // The count question that follows confirms the replacing of a file.
    const QString plik = plikDoZapisu(glowne, QStringLiteral("Plik PDF (*.pdf)"),
                                      QStringLiteral("Raport.pdf"), false);
    if (!plik.isEmpty() && drukujPdf(glowne, plik))
        komunikat(QStringLiteral("Zapisano plik ") + plik, QMessageBox::Information,
                  QMessageBox::Ok, glowne);
}
