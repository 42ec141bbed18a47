// The readout dialog keeps the engine's blocks in step with the chosen readouts.
#include "Archiwum.h"
#include "OrvEditBox.h"
#include "Raport.h"
#include "callgen.h"
#include "frmPliki.h"
#include "modal.h"
#include "vidora_fixture.h"

#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTableWidget>
#include <QTreeWidget>

namespace {

// Collects the column 0 text of each top-level entry in display order, so whole lists can be
// compared with strings built by maj().
QStringList teksty(const QTreeWidget* lista) {
    QStringList out;
    for (int i = 0; i < lista->topLevelItemCount(); ++i)
        out << lista->topLevelItem(i)->text(0);
    return out;
}

// Clears the selection first, so only entries whose text is in opisy end up selected; descriptions
// with no matching entry are skipped without error.
void zaznacz(QTreeWidget* lista, const QStringList& opisy) {
    lista->clearSelection();
    for (int i = 0; i < lista->topLevelItemCount(); ++i)
        if (opisy.contains(lista->topLevelItem(i)->text(0)))
            lista->topLevelItem(i)->setSelected(true);
}

// Builds the description shown for a readout taken at 08:00 on a May day, zero-padded to two
// digits: maj(3) gives "03-05-2026 08:00:00".
QString maj(int dzien) {
    return QStringLiteral("%1-05-2026 08:00:00").arg(dzien, 2, 10, QChar(u'0'));
}

} // namespace

// Four readouts exist, for 1, 2, 3 and 5 May; each holds the single line "maj N", so a report row
// shows which readout it came from, and sciezki maps the day to the file path.
class Pliki : public VidoraTest {
protected:
    void SetUp() override {
        VidoraTest::SetUp();
        for (int dzien : {1, 2, 3, 5})
            sciezki[dzien] = dodajOdczyt(QStringLiteral("202605%1").arg(dzien, 2, 10, QChar(u'0')),
                                         QStringLiteral("080000.DAT"),
                                         QStringLiteral("maj %1\r\n").arg(dzien).toUtf8());
        // The main window starts only after all four readouts exist, so its scan lists every one
        // of them.
        okno = uruchom();
        ASSERT_TRUE(okno);
    }
    // Moves the readouts of these days to the right, one at a time.
    void wybierz(frmPliki& d, std::initializer_list<int> dni) {
        // One click per day gives one insert call per day, in the order the days are given.
        for (int dzien : dni) {
            zaznacz(d.lstOdczyty, {maj(dzien)});
            d.cmdPrzenies[0]->click();
        }
    }
    std::unique_ptr<frmRoot> okno;
    QMap<int, QString> sciezki;
};

TEST_F(Pliki, InsertPositionsFollowTheDates) {
    frmPliki d(okno.get());
    d.show();
    EXPECT_TRUE(X.daneWczytane);
    EXPECT_EQ(teksty(d.lstOdczyty), QStringList({maj(1), maj(2), maj(3), maj(5)}));
    EXPECT_TRUE(teksty(d.lstOdczyty_wybrane).isEmpty());

    // Traced: 3 into the empty list goes to 0, 1 goes before 3 at 0, and 5 after both at 2; the
    // position is by date, not by order of choosing.
    wybierz(d, {3, 1, 5});
    EXPECT_EQ(wywolania(QStringLiteral("I")),
              QStringList({QStringLiteral("I 0 ") + sciezki[3], QStringLiteral("I 0 ") + sciezki[1],
                           QStringLiteral("I 2 ") + sciezki[5]}));
    EXPECT_EQ(teksty(d.lstOdczyty_wybrane), QStringList({maj(1), maj(3), maj(5)}));
    EXPECT_EQ(teksty(d.lstOdczyty), QStringList({maj(2)}));
    // The path travels in Qt::UserRole; entry 1 of the sorted right list is day 3.
    EXPECT_EQ(d.lstOdczyty_wybrane->topLevelItem(1)->data(0, Qt::UserRole).toString(), sciezki[3]);

    wybierz(d, {2});
    // Day 2 falls between 1 and 3, so it goes in at 1.
    EXPECT_EQ(wywolania(QStringLiteral("I")).last(), QStringLiteral("I 1 ") + sciezki[2]);
    EXPECT_EQ(teksty(d.lstOdczyty_wybrane).size(), 4);
    EXPECT_EQ(FAKE_BlockCount(), 4);
    ASSERT_EQ(X.odczytyWybrane.size(), 4);
    EXPECT_EQ(X.odczytyWybrane[1].sciezka, sciezki[2]);

    // All moved back: removes at position 0, one per entry.
    zaznacz(d.lstOdczyty_wybrane, teksty(d.lstOdczyty_wybrane));
    d.cmdPrzenies[1]->click();
    // After each removal the rest move down, so every removal of the whole list addresses position
    // 0.
    EXPECT_EQ(wywolania(QStringLiteral("R")), QStringList(4, QStringLiteral("R 0")));
    EXPECT_TRUE(X.odczytyWybrane.isEmpty());
    EXPECT_EQ(FAKE_BlockCount(), 0);
    EXPECT_EQ(teksty(d.lstOdczyty).size(), 4);
    d.close();
    // Closing with no readout chosen leaves no data loaded.
    EXPECT_FALSE(X.daneWczytane);
}

TEST_F(Pliki, MovingSomeBackKeepsTheRestInStep) {
    frmPliki d(okno.get());
    wybierz(d, {1, 2, 3, 5});
    zaznacz(d.lstOdczyty_wybrane, {maj(2), maj(5)});
    d.cmdPrzenies[1]->click();
    // Traced: day 2 sits at 1 of [1,2,3,5], giving R 1; of [1,3,5] day 5 then sits at 2, giving R
    // 2, so positions are counted after each removal.
    EXPECT_EQ(wywolania(QStringLiteral("R")),
              QStringList({QStringLiteral("R 1"), QStringLiteral("R 2")}));
    ASSERT_EQ(X.odczytyWybrane.size(), 2);
    EXPECT_EQ(X.odczytyWybrane[0].sciezka, sciezki[1]);
    EXPECT_EQ(X.odczytyWybrane[1].opis, maj(3));
    // The key is derived from the description by kluczZOpisu.
    EXPECT_EQ(X.odczytyWybrane[1].klucz, kluczZOpisu(maj(3)));
    // Nothing selected: nothing moves.
    d.lstOdczyty->clearSelection();
    d.cmdPrzenies[0]->click();
    EXPECT_EQ(FAKE_BlockCount(), 2);
}

TEST_F(Pliki, TheCloseBoxKeepsTheChoice) {
    {
        // The inner scope destroys the dialog before the state after closing is checked.
        frmPliki d(okno.get());
        d.show();
        wybierz(d, {2});
        d.close();
        EXPECT_FALSE(d.isVisible());
    }
    EXPECT_TRUE(X.daneWczytane);
    // Chosen readouts stay chosen across openings and a rescan with more readouts.
    dodajOdczyt(QStringLiteral("20260430"), QStringLiteral("080000.DAT"));
    dodajOdczyt(QStringLiteral("20260601"), QStringLiteral("080000.DAT"));
    // The rescan after adding 30 April and 1 June reports 0.
    ASSERT_EQ(przegladajArchiwum(X.listaOdczytow), 0);
    frmPliki d(okno.get());
    EXPECT_EQ(teksty(d.lstOdczyty_wybrane), QStringList({maj(2)}));
    zaznacz(d.lstOdczyty, {QStringLiteral("01-06-2026 08:00:00")});
    d.cmdPrzenies[0]->click();
    zaznacz(d.lstOdczyty, {QStringLiteral("30-04-2026 08:00:00")});
    d.cmdPrzenies[0]->click();
    const QStringList wstawienia = wywolania(QStringLiteral("I"));
    // Entry 0 is the earlier insert of 2 May; 1 June goes after it at 1 and 30 April before
    // everything at 0.
    EXPECT_TRUE(wstawienia[1].startsWith(QStringLiteral("I 1 ")));
    EXPECT_TRUE(wstawienia[2].startsWith(QStringLiteral("I 0 ")));
}

// A readout the engine cannot read still takes its block there (empty), so the
// dialog keeps its record too: later moves address the right blocks.
TEST_F(Pliki, AReadoutTheEngineCannotReadKeepsItsPlace) {
    frmPliki d(okno.get());
    wybierz(d, {5});
    // Day 5 is already chosen; day 3's file is deleted only after the scan, so it is still offered
    // on the left.
    QFile::remove(sciezki[3]);
    auto k = odpowiedz();
    wybierz(d, {3});
    // The message names the readout: several may be moved at once.
    EXPECT_EQ(k->tekst, QStringLiteral("Błąd otwarcia plików.") + QChar(13) +
                            QStringLiteral("Odczyt ") + maj(3));
    EXPECT_EQ(k->ikona, QMessageBox::Critical);
    // The unreadable day 3 still stands on the right, before day 5.
    EXPECT_EQ(teksty(d.lstOdczyty_wybrane), QStringList({maj(3), maj(5)}));
    wybierz(d, {1});
    EXPECT_EQ(wywolania(QStringLiteral("I")).last(), QStringLiteral("I 0 ") + sciezki[1]);
    EXPECT_EQ(FAKE_BlockCount(), X.odczytyWybrane.size());
    zaznacz(d.lstOdczyty_wybrane, {maj(5)});
    d.cmdPrzenies[1]->click();
    // Day 5 is at 2 of [1,3,5] only because day 3 kept its record; without it the removal would
    // address 1.
    EXPECT_EQ(wywolania(QStringLiteral("R")), QStringList(QStringLiteral("R 2")));
}

// The same over the shipped engine, as the user sees it in the report: an empty
// archive file and one deleted since the scan.
class PlikiSilnik : public VidoraTest {};

TEST_F(PlikiSilnik, UnreadableReadoutDoesNotShiftTheReport) {
    // These tests run the report library built with the project instead of the engine used by the
    // Pliki tests.
    X.bibliotekaRaportu = QStringLiteral(KV_BIN_DIR "/libvorlib.so");
    struct Przypadek {
        const char* nazwa;
        bool usun;
        QString komunikat;
    };
    const Przypadek przypadki[] = {
        {"empty file", false, QStringLiteral("Brak danych.")},
        {"deleted since the scan", true, QStringLiteral("Błąd otwarcia plików.")},
    };
    for (const Przypadek& p : przypadki) {
        SCOPED_TRACE(p.nazwa);
        // The archive is emptied for each case, so each starts with just the three readouts made
        // below.
        QDir(katalog.filePath(QStringLiteral("KOLVEX.ARC"))).removeRecursively();
        const auto odczyt = [&](int dzien, const QByteArray& tresc) {
            return dodajOdczyt(QStringLiteral("202605%1").arg(dzien, 2, 10, QChar(u'0')),
                               QStringLiteral("080000.DAT"), tresc);
        };
        // One call record whose date begins with the day, so a report row's first two characters
        // name its readout.
        const auto zapis = [](int dzien) {
            return QStringLiteral("-----\r\n%1/05/26 10:34   101   01  02210000%1"
                                  "                     00:02'15\r\n")
                .arg(dzien, 2, 10, QChar(u'0'))
                .toLatin1();
        };
        odczyt(1, zapis(1));
        // Day 3 is an empty file: the "empty file" case; the other case deletes it after the scan.
        const QString trzeci = odczyt(3, QByteArray());
        odczyt(5, zapis(5));
        X.odczytyWybrane.clear();
        auto okno = uruchom();
        ASSERT_TRUE(okno);
        if (p.usun)
            QFile::remove(trzeci);
        // Reapplies the filter and reads the first two characters of each row, stopping at
        // liczbaLinii or when Lista has no further row.
        const auto raport = [&] {
            okno->Filter_modify();
            QStringList numery;
            for (int r = 0; r < X.liczbaLinii && !okno->Lista->brakLinii(); ++r)
                numery << okno->Lista->item(r, 0)->text().mid(0, 2);
            return numery;
        };
        {
            frmPliki d(okno.get());
            auto k = odpowiedz();
            // Choosing 5, 3, then 1 puts the unreadable day 3 between readable ones, where a
            // missing block would shift day 5.
            for (int dzien : {5, 3, 1}) {
                zaznacz(d.lstOdczyty, {maj(dzien)});
                d.cmdPrzenies[0]->click();
            }
            EXPECT_EQ(k->tekst, p.komunikat + QChar(13) + QStringLiteral("Odczyt ") + maj(3));
            EXPECT_EQ(teksty(d.lstOdczyty_wybrane), QStringList({maj(1), maj(3), maj(5)}));
            // Day 3 gives no rows, and 01 and 05 keep their places.
            EXPECT_EQ(raport(), QStringList({QStringLiteral("01"), QStringLiteral("05")}));
            // Moved back: gone from the report.
            zaznacz(d.lstOdczyty_wybrane, {maj(5)});
            d.cmdPrzenies[1]->click();
            EXPECT_EQ(raport(), QStringList({QStringLiteral("01")}));
            // Moved right again: there once.
            zaznacz(d.lstOdczyty, {maj(5)});
            d.cmdPrzenies[0]->click();
            EXPECT_EQ(raport(), QStringList({QStringLiteral("01"), QStringLiteral("05")}));
        }
    }
}

// Neighbouring readouts moved together go to the shipped engine in one call;
// the report is the one that moving them one at a time gives, line for line.
TEST_F(PlikiSilnik, NeighboursTogetherGiveTheReportOfOneAtATime) {
    X.bibliotekaRaportu = QStringLiteral(KV_BIN_DIR "/libvorlib.so");
    // Five readouts of about 6 KiB each, generated from fixed seeds so every run of raport sees
    // the same calls.
    for (int dzien = 1; dzien <= 5; ++dzien) {
        callgen::Options o;
        o.lastDate = 20260500 + dzien;
        o.bytes = 6 * 1024;
        o.seed = static_cast<uint32_t>(dzien);
        dodajOdczyt(QStringLiteral("202605%1").arg(dzien, 2, 10, QChar(u'0')),
                    QStringLiteral("080000.DAT"), QByteArray::fromStdString(callgen::generate(o)));
    }
    // The report as the engine holds it after the moves: every line, in order.
    const auto raport = [this](const std::vector<QStringList>& ruchy) {
        // The chosen list is cleared before each start, so each sequence of moves begins from
        // nothing.
        X.odczytyWybrane.clear();
        auto okno = uruchom();
        EXPECT_TRUE(okno);
        // A failed start returns an empty list, so the comparisons below fail instead of using a
        // null window.
        if (!okno)
            return QList<QByteArray>();
        {
            frmPliki d(okno.get());
            for (const QStringList& razem : ruchy) {
                zaznacz(d.lstOdczyty, razem);
                d.cmdPrzenies[0]->click();
            }
            EXPECT_EQ(teksty(d.lstOdczyty_wybrane),
                      QStringList({maj(1), maj(2), maj(3), maj(4), maj(5)}));
        }
        okno->Filter_modify();
        QList<QByteArray> linie;
        QByteArray linia;
        for (int32_t i = 0; i < X.liczbaLinii; ++i) {
            // Reads every line held under the report handle, in order, checking each read
            // succeeds.
            EXPECT_EQ(Raport::GetReportLine(X.uchwytRaportu, linia, i), VRL_OK) << i;
            linie << linia;
        }
        return linie;
    };
    const QList<QByteArray> pojedynczo = raport({{maj(1)}, {maj(2)}, {maj(3)}, {maj(4)}, {maj(5)}});
    // More than 100 lines, so the comparisons cover much more than the first block.
    ASSERT_GT(pojedynczo.size(), 100);
    // The ends first, then the three between them at once; then all five at once.
    const QList<QByteArray> sasiedzi = raport({{maj(5)}, {maj(1)}, {maj(2), maj(3), maj(4)}});
    // Sizes are compared first so a length difference is reported on its own.
    EXPECT_EQ(sasiedzi.size(), pojedynczo.size());
    EXPECT_EQ(sasiedzi, pojedynczo);
    const QList<QByteArray> wszystkie = raport({{maj(1), maj(2), maj(3), maj(4), maj(5)}});
    EXPECT_EQ(wszystkie.size(), pojedynczo.size());
    EXPECT_EQ(wszystkie, pojedynczo);
}

TEST_F(Pliki, DaneLoadsAndShowsTheChosenReadouts) {
    // Answers the dialog opened by cmdOdczytaj with cmdOk after moving days 2 and 5 to the right.
    kvtest::answerNextModal(QStringLiteral("cmdOk"), [](QWidget* w) {
        auto* d = static_cast<frmPliki*>(w);
        zaznacz(d->lstOdczyty, {maj(2), maj(5)});
        d->cmdPrzenies[0]->click();
    });
    okno->cmdOdczytaj->click();
    EXPECT_TRUE(X.daneWczytane);
    EXPECT_EQ(okno->Lista->item(0, 0)->text(), QStringLiteral("maj 2"));
    X.zaznaczenia[1] = true;
    EXPECT_EQ(okno->Lista->item(1, 0)->text(), QStringLiteral("maj 5"));
    // The title carries the number of report lines.
    EXPECT_EQ(okno->windowTitle(), QStringLiteral("Vidora -  liczba linii : 2"));
    okno->Form_Activate();
    EXPECT_TRUE(okno->Lista->isEnabled());

    // Everything moved back: the list empties.
    kvtest::answerNextModal(QStringLiteral("cmdOk"), [](QWidget* w) {
        auto* d = static_cast<frmPliki*>(w);
        zaznacz(d->lstOdczyty_wybrane, teksty(d->lstOdczyty_wybrane));
        d->cmdPrzenies[1]->click();
    });
    okno->cmdOdczytaj->click();
    EXPECT_FALSE(X.daneWczytane);
    // With no readout chosen the list has no row 0 at all.
    EXPECT_EQ(okno->Lista->item(0, 0), nullptr);
    // No count and no marks are left over, also after a resize.
    EXPECT_EQ(X.liczbaLinii, 0);
    EXPECT_TRUE(X.zaznaczenia.isEmpty());
    // A resize redraws the main window; the title must still show 0 lines afterwards.
    okno->resize(okno->width() + 40, okno->height() + 20);
    EXPECT_EQ(okno->windowTitle(), QStringLiteral("Vidora -  liczba linii : 0"));
    okno->Form_Activate();
    EXPECT_FALSE(okno->Lista->isEnabled());
}

TEST_F(Pliki, EmptyArchiveShowsTwoEmptyLists) {
    // Without the archive folder the scan reports 2, yet the dialog still opens, with both lists
    // empty.
    QDir(katalog.filePath(QStringLiteral("KOLVEX.ARC"))).removeRecursively();
    ASSERT_EQ(przegladajArchiwum(X.listaOdczytow), 2);
    frmPliki d(okno.get());
    EXPECT_EQ(d.lstOdczyty->topLevelItemCount(), 0);
    EXPECT_EQ(d.lstOdczyty_wybrane->topLevelItemCount(), 0);
}
