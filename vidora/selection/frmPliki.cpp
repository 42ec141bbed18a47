/*
 * Shows the archive's readouts that are not chosen on the left and the chosen ones, loaded into
 * the report engine, on the right. The constructor builds the lists and buttons, sets
 * X.daneWczytane and fills both lists from X.listaOdczytow and X.odczytyWybrane. Moving right
 * plans each selected readout's place by key, inserts each run of adjacent places into the engine
 * with one call, and mirrors the accepted blocks in X.odczytyWybrane. Moving left removes blocks
 * one at a time and rebuilds X.odczytyWybrane from the rows that remain.
 */
#include "frmPliki.h"

#include "Archiwum.h"
#include "Obsluga_statusu.h"
#include "Pomoc.h"
#include "Raport.h"
#include "RodzajOkna.h"
#include "XZmienne.h"

#include <QGuiApplication>
#include <QHeaderView>
#include <QPushButton>
#include <QScreen>
#include <QTreeWidget>

#include <utility>
#include <vector>

namespace {

// The engine's status of a call it refused without inserting a block.
constexpr uint8_t statusBezWstawienia = VRL_ERR_ARGUMENT;

// Builds a flat, one-column list that allows several rows to be selected, placed at a fixed
// rectangle of the fixed-size dialog.
QTreeWidget* lista(QWidget* rodzic, const char* nazwa, const QString& naglowek, QRect miejsce) {
    auto* l = new QTreeWidget(rodzic);
    l->setObjectName(QString::fromLatin1(nazwa));
    l->setColumnCount(1);
    l->setHeaderLabels({naglowek});
    l->setRootIsDecorated(false);
    l->setSelectionMode(QAbstractItemView::ExtendedSelection);
    l->setGeometry(miejsce);
    return l;
}

} // namespace

frmPliki::frmPliki(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmPliki"));
    setWindowTitle(QStringLiteral("Dane"));
    setWindowFlags(oknoStale);
    setFixedSize(430, 330);

    lstOdczyty =
        lista(this, "lstOdczyty", QStringLiteral("Dostępne odczy Kolvara"), QRect(6, 6, 180, 282));
    lstOdczyty_wybrane = lista(this, "lstOdczyty_wybrane", QStringLiteral("Odczyty wybrane"),
                               QRect(244, 6, 180, 282));
    cmdPrzenies[0] = new QPushButton(QStringLiteral(">>"), this);
    cmdPrzenies[0]->setToolTip(QStringLiteral("Przenosi wybrane pozycje z listy odczytów "
                                              "dostępnych na listę odczytów wybranych."));
    cmdPrzenies[0]->setGeometry(192, 110, 46, 28);
    cmdPrzenies[1] = new QPushButton(QStringLiteral("<<"), this);
    cmdPrzenies[1]->setToolTip(QStringLiteral("Przenosi wybrane pozycje z listy opdczytów "
                                              "wybranych na listę odczytów dostępnych."));
    cmdPrzenies[1]->setGeometry(192, 150, 46, 28);
    for (int i = 0; i < 2; ++i) {
        cmdPrzenies[i]->setObjectName(QStringLiteral("cmdPrzenies(%1)").arg(i));
        cmdPrzenies[i]->setAutoDefault(false);
        // i is captured by value, so each button passes its own index, 0 or 1.
        connect(cmdPrzenies[i], &QPushButton::clicked, this, [this, i] { cmdPrzenies_Click(i); });
    }
    cmdOk = new QPushButton(QStringLiteral("&Ok"), this);
    cmdOk->setObjectName(QStringLiteral("cmdOk"));
    cmdOk->setToolTip(QStringLiteral("Wyświetla zawartość wybranych odczytów na liście połączeń."));
    cmdOk->setGeometry(6, 294, 418, 30);
    cmdOk->setAutoDefault(false);
    // accept ends in the done override below, as every other way of closing does.
    connect(cmdOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(lstOdczyty, &QTreeWidget::itemDoubleClicked, this, [this] { cmdPrzenies_Click(0); });
    connect(lstOdczyty_wybrane, &QTreeWidget::itemDoubleClicked, this,
            [this] { cmdPrzenies_Click(1); });

    auto* pomoc = new KlawiszPomocy(this);
    for (QWidget* w :
         {static_cast<QWidget*>(this), static_cast<QWidget*>(cmdOk),
          static_cast<QWidget*>(cmdPrzenies[0]), static_cast<QWidget*>(cmdPrzenies[1]),
          static_cast<QWidget*>(lstOdczyty), static_cast<QWidget*>(lstOdczyty_wybrane)})
        pomoc->naZwolnienie(w);

    // Centres the dialog on the primary screen's free area. Without a screen it keeps its default
    // place.
    if (QScreen* ekran = QGuiApplication::primaryScreen())
        move(ekran->availableGeometry().center() - rect().center());

    // Set before the first fill. done clears it again if nothing is chosen when the dialog closes.
    X.daneWczytane = true;
    odswiezListy();
}

void frmPliki::odswiezListy() {
    lstOdczyty->clear();
    lstOdczyty_wybrane->clear();
    for (const Odczyt& o : X.listaOdczytow) {
        // Skips entries with blank labels, such as the single empty entry przegladajArchiwum
        // leaves when it finds no readouts.
        if (o.opis.trimmed().isEmpty())
            continue;
        // A chosen readout is matched by its label, not its path, and is left off the left list.
        const bool wybrany = std::any_of(X.odczytyWybrane.begin(), X.odczytyWybrane.end(),
                                         [&](const Odczyt& w) { return w.opis == o.opis; });
        if (!wybrany)
            new QTreeWidgetItem(lstOdczyty, {o.opis});
    }
    for (const Odczyt& o : X.odczytyWybrane) {
        auto* pozycja = new QTreeWidgetItem(lstOdczyty_wybrane, {o.opis});
        // The path is kept on the row so that moving left can rebuild X.odczytyWybrane from the
        // rows alone.
        pozycja->setData(0, Qt::UserRole, o.sciezka);
    }
}

// Blocks the whole dialog while the engine is called. cmdPrzenies_Click unblocks it on every path
// it takes.
void frmPliki::zablokuj(bool tak) {
    setEnabled(!tak);
    cmdPrzenies[0]->setEnabled(!tak);
    cmdPrzenies[1]->setEnabled(!tak);
    cmdOk->setEnabled(!tak);
}

void frmPliki::cmdPrzenies_Click(int indeks) {
    zablokuj(true);
    if (indeks == 0 && lstOdczyty->topLevelItemCount() > 0) {
        // Where each selected readout goes, in key order among the chosen
        // ones; readouts that go to neighbouring places are read side by side.
        QVector<Odczyt> plan = X.odczytyWybrane;
        // Pairs of planned place and readout, in the left list's row order, not in key order.
        std::vector<std::pair<int, Odczyt>> wstawki;
        for (int i = 0; i < lstOdczyty->topLevelItemCount(); ++i) {
            QTreeWidgetItem* pozycja = lstOdczyty->topLevelItem(i);
            if (!pozycja->isSelected())
                continue;
            const QString opis = pozycja->text(0).trimmed();
            const auto zrodlo =
                std::find_if(X.listaOdczytow.begin(), X.listaOdczytow.end(),
                             [&](const Odczyt& o) { return o.opis.trimmed() == opis; });
            if (zrodlo == X.listaOdczytow.end())
                continue;
            // The first chosen readout with a strictly greater key, so equal keys go after it. For
            // example, with chosen keys [10, 30] and 20 then 40 selected, 20 goes to place 1 and
            // 40 to place 3: two calls. Selecting 20 and 25 instead gives places 1 and 2, which is
            // one run and one call.
            const auto miejsce = std::find_if(
                plan.begin(), plan.end(), [&](const Odczyt& o) { return o.klucz > zrodlo->klucz; });
            const int pozycjaBloku = static_cast<int>(miejsce - plan.begin());
            plan.insert(pozycjaBloku, *zrodlo);
            wstawki.emplace_back(pozycjaBloku, *zrodlo);
        }
        // A run grows while each place is one more than the one before. The whole run is inserted
        // at its first place.
        for (std::size_t od = 0; od < wstawki.size();) {
            std::size_t do_ = od + 1;
            while (do_ < wstawki.size() && wstawki[do_].first == wstawki[do_ - 1].first + 1)
                ++do_;
            QStringList sciezki;
            for (std::size_t k = od; k < do_; ++k)
                sciezki << wstawki[k].second.sciezka;
            QVector<uint8_t> statusy;
            Raport::InsertDataBlocks(X.uchwytRaportu, sciezki, wstawki[od].first, statusy);
            bool odmowa = false;
            for (std::size_t k = od; k < do_; ++k) {
                // One status is read per path of the run, in the run's order.
                const uint8_t status = statusy[static_cast<qsizetype>(k - od)];
                // A readout the engine could not read still takes its position there, as an
                // empty block, so it is kept here too and the positions stay in step. Only a
                // refused call (VRL_ERR_ARGUMENT: bad handle or position) inserts nothing.
                if (status != statusBezWstawienia)
                    X.odczytyWybrane.insert(wstawki[k].first, wstawki[k].second);
                else
                    odmowa = true;
                // The message names the readout: several may be moved at once.
                pokazStatusRaportu(status, QString(),
                                   QStringLiteral("Odczyt ") + wstawki[k].second.opis, true);
            }
            if (odmowa) // the places planned after it no longer hold
                break;
            od = do_;
        }
        // Rows that were moved are now off the left list, because their labels are among the
        // chosen ones.
        odswiezListy();
    } else if (indeks == 1 && lstOdczyty_wybrane->topLevelItemCount() > 0) {
        const int ile = lstOdczyty_wybrane->topLevelItemCount();
        // p is the 1-based row, which is also the engine's block position. A deleted row shifts
        // the later rows up, so p advances only past rows that stay. For example, with rows A B C
        // and B and C selected: A is kept and p becomes 2, B is removed and p stays 2, then C is
        // now row 2 and is removed at position 1.
        int p = 1;
        for (int n = 0; n < ile; ++n) {
            QTreeWidgetItem* pozycja = lstOdczyty_wybrane->topLevelItem(p - 1);
            if (!pozycja || !pozycja->isSelected()) {
                ++p;
                continue;
            }
            const uint8_t status = Raport::RemoveDataBlock(X.uchwytRaportu, p - 1);
            if (status == VRL_OK) {
                delete pozycja;
            } else {
                // The engine still holds it: so does the list.
                pokazStatusRaportu(status, QString(),
                                   QStringLiteral("Odczyt ") + pozycja->text(0).trimmed(), true);
                ++p;
            }
        }
        // Rebuilt in row order from the rows that are left. Each key is worked out again from the
        // row's label.
        X.odczytyWybrane.clear();
        for (int i = 0; i < lstOdczyty_wybrane->topLevelItemCount(); ++i) {
            QTreeWidgetItem* pozycja = lstOdczyty_wybrane->topLevelItem(i);
            Odczyt o;
            o.sciezka = pozycja->data(0, Qt::UserRole).toString();
            o.opis = pozycja->text(0);
            o.klucz = kluczZOpisu(o.opis);
            X.odczytyWybrane.append(o);
        }
        odswiezListy();
    } else {
        // Nothing to move: only refills the lists.
        odswiezListy();
    }
    zablokuj(false);
}

void frmPliki::done(int wynik) {
    // An empty right list means no data is loaded, whatever the result of the dialog.
    if (lstOdczyty_wybrane->topLevelItemCount() == 0)
        X.daneWczytane = false;
    QDialog::done(wynik);
}
