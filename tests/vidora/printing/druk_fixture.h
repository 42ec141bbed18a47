#pragma once
// A viewer started on one readout file, with its printer list pointed at a target.

#include "dialogi.h"
#include "vidora_fixture.h"

#include <QComboBox>
#include <QFile>
#include <QPushButton>

class DrukTest : public VidoraTest {
protected:
    // The viewer on a readout of these lines (the stand-in engine shows them as they are).
    std::unique_ptr<frmRoot> start(const QList<QByteArray>& linie) {
        QByteArray tresc;
        for (const QByteArray& l : linie)
            tresc += l + "\r\n";
        const QString plik =
            dodajOdczyt(QStringLiteral("20260501"), QStringLiteral("080000.DAT"), tresc);
        auto okno = uruchom(plik);
        EXPECT_TRUE(okno);
        return okno;
    }
    // The entry of the printer list: 1 = text mode, 0 = ASCII file, counted from the end.
    static void cel(frmRoot& okno, int odKonca) {
        okno.cboDrukarka->setCurrentIndex(okno.cboDrukarka->count() - 2 + (1 - odKonca));
    }
    // A print to an ASCII file: Save As answered with plik, the count question with
    // odpowiedz, then OK to the next ok messages. The texts of the messages shown.
    static QStringList doPliku(frmRoot& okno, const QString& plik,
                               const QString& odpowiedz = QStringLiteral("Yes"), int ok = 0) {
        Dialogi d;
        d.zapiszJako(plik);
        if (!plik.isEmpty())
            d.przycisk(odpowiedz);
        for (int i = 0; i < ok; ++i)
            d.przycisk(QStringLiteral("OK"));
        okno.cmdDrukuj->click();
        EXPECT_TRUE(d.wszystkie());
        return d.teksty;
    }
    static void zapisz(const QString& sciezka, const QByteArray& dane) {
        QFile f(sciezka);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(dane);
    }
    static QByteArray tresc(const QString& sciezka) {
        QFile f(sciezka);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<brak>");
    }
};

inline constexpr int ASCII = 0;
inline constexpr int PORT = 1;
