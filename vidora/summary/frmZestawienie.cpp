/*
 * Builds the summary from the engine's current filter result and keeps one list of groups, grupy,
 * which the table model, the chart, the printed lines, the PDF and the CSV all read. przelicz is
 * the one path that refreshes it: it shows the tariff, asks the engine for the groups, sorts them
 * by the remembered column and order, refits the columns and redraws both charts. A heading click
 * only reorders grupy and has the model rearrange its rows, without measuring columns again.
 * Tariff changes go through zmienTaryfe, which saves the choice, runs poZmianieTaryfy and then
 * recomputes.
 */
#include "frmZestawienie.h"

#include "Kontrolki.h"
#include "ModelZestawienia.h"
#include "Obsluga_statusu.h"
#include "Pomoc.h"
#include "Taryfa.h"
#include "WidokGodzin.h"
#include "Wydruk.h"
#include "XZmienne.h"
#include "kvfile.h"
#include "kvtext.h"

#include <QChartView>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QShowEvent>
#include <QSplitter>
#include <QStyle>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>

// Builds the controls and layouts first and connects signals last, so no handler runs while a
// widget is still missing; drukarki is kept for the shared printer list and for mirroring the
// choice back.
frmZestawienie::frmZestawienie(QComboBox* drukarki, QWidget* rodzic)
    : QDialog(rodzic), drukarki(drukarki) {
    setObjectName(QStringLiteral("frmZestawienie"));
    setWindowTitle(QStringLiteral("Vidora - zestawienie"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint | Qt::WindowMaximizeButtonHint);
    setModal(true);

    lblPodzial = new QLabel(QStringLiteral("&Grupuj według:"), this);
    lblPodzial->setObjectName(QStringLiteral("lblPodzial"));
    cboPodzial = new QComboBox(this);
    cboPodzial->setObjectName(QStringLiteral("cboPodzial"));
    cboPodzial->setToolTip(QStringLiteral("Wybór grup zestawienia"));
    // In the order of VRL_BY_*.
    cboPodzial->addItems({QStringLiteral("numeru wewnętrznego"), QStringLiteral("linii"),
                          QStringLiteral("dnia"), QStringLiteral("miesiąca"),
                          QStringLiteral("godziny tygodnia")});
    // The ampersand in the label's text gives a shortcut letter, and the buddy sends the focus
    // from that shortcut to the grouping combo.
    lblPodzial->setBuddy(cboPodzial);

    model = new ModelZestawienia(this);
    lstZestawienie = new QTableView(this);
    lstZestawienie->setObjectName(QStringLiteral("lstZestawienie"));
    lstZestawienie->setModel(model);
    lstZestawienie->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lstZestawienie->setSelectionBehavior(QAbstractItemView::SelectRows);
    lstZestawienie->setSelectionMode(QAbstractItemView::SingleSelection);
    lstZestawienie->setWordWrap(false);
    lstZestawienie->verticalHeader()->hide();
    // Rows of one line of text, as in the report list.
    lstZestawienie->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // One line of the table's font plus 6 pixels; with a font 16 pixels high, every row is 22
    // pixels.
    lstZestawienie->verticalHeader()->setDefaultSectionSize(lstZestawienie->fontMetrics().height() +
                                                            6);
    QHeaderView* naglowki = lstZestawienie->horizontalHeader();
    naglowki->setSectionsClickable(true);
    naglowki->setSortIndicatorShown(true);
    // kolumnaSortu starts at kolKlucz, ascending, so the first show lists the groups in the
    // engine's key order until the user clicks a heading.
    naglowki->setSortIndicator(kolumnaSortu, kierunekSortu);
    // Every column as wide as its contents, the share too: a stretched last
    // column gets only what the others leave.
    naglowki->setStretchLastSection(false);
    naglowki->setToolTip(
        QStringLiteral("Kliknięcie nagłówka porządkuje zestawienie według kolumny"));

    cboDrukarka = new QComboBox(this);
    cboDrukarka->setObjectName(QStringLiteral("cboDrukarka"));
    cboDrukarka->setToolTip(QStringLiteral("Wybór drukarki"));
    cboDrukarka->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    cboDrukarka->setMinimumContentsLength(22);
    // One choice of the print target for the whole program, kept in VIDORA.INI.
    cboDrukarka->setModel(drukarki->model());
    cmdDrukuj = przycisk(this, "cmdDrukuj", QStringLiteral("&Drukuj"),
                         QStringLiteral("Drukuje zestawienie"));
    cmdEksportCsv = przycisk(this, "cmdEksportCsv", QStringLiteral("&Eksport CSV..."),
                             QStringLiteral("Zapisuje zestawienie w pliku CSV dla arkusza"));
    cmdEksportPdf = przycisk(this, "cmdEksportPdf", QStringLiteral("Eksport &PDF..."),
                             QStringLiteral("Zapisuje zestawienie z wykresami w pliku PDF"));
    cmdZamknij =
        przycisk(this, "cmdZamknij", QStringLiteral("&Zamknij"), QStringLiteral("Zamyka okno"));

    lblTaryfa = new QLabel(this);
    lblTaryfa->setObjectName(QStringLiteral("lblTaryfa"));
    lblTaryfa->setWordWrap(true);
    cmdTaryfa = przycisk(this, "cmdTaryfa", QStringLiteral("Ta&ryfa..."),
                         QStringLiteral("Wybór pliku taryfy, która wycenia połączenia"));
    cmdBezTaryfy = przycisk(this, "cmdBezTaryfy", QStringLiteral("&Bez taryfy"),
                            QStringLiteral("Koszty tylko takie, jak podała centrala"));
    chkTaryfaKazde = new QCheckBox(QStringLiteral("Taryfa wycenia &każde wychodzące"), this);
    chkTaryfaKazde->setObjectName(QStringLiteral("chkTaryfaKazde"));
    chkTaryfaKazde->setToolTip(
        QStringLiteral("Także połączenia, którym centrala podała koszt, wycenia taryfa"));

    auto* gora = new QHBoxLayout;
    gora->addWidget(lblPodzial);
    gora->addWidget(cboPodzial);
    gora->addStretch(1);
    auto* taryfa = new QHBoxLayout;
    taryfa->addWidget(lblTaryfa, 1);
    taryfa->addWidget(chkTaryfaKazde);
    taryfa->addWidget(cmdTaryfa);
    taryfa->addWidget(cmdBezTaryfy);
    auto* dol = new QHBoxLayout;
    dol->addWidget(cboDrukarka);
    dol->addWidget(cmdDrukuj);
    dol->addWidget(cmdEksportCsv);
    dol->addWidget(cmdEksportPdf);
    dol->addStretch(1);
    dol->addWidget(cmdZamknij);
    wykZestawienie = new QChartView(this);
    wykZestawienie->setObjectName(QStringLiteral("wykZestawienie"));
    wykZestawienie->setRenderHint(QPainter::Antialiasing);
    wykGodziny = new WidokGodzin(this);
    wykGodziny->setObjectName(QStringLiteral("wykGodziny"));
    wykGodziny->setToolTip(QStringLiteral("Liczba połączeń w każdej godzinie tygodnia"));
    tabWykresy = new QTabWidget(this);
    tabWykresy->setObjectName(QStringLiteral("tabWykresy"));
    tabWykresy->addTab(wykZestawienie, QStringLiteral("&Wykres"));
    tabWykresy->addTab(wykGodziny, QStringLiteral("Godziny &tygodnia"));
    // The table above, the pictures below; the user moves the border.
    auto* podzialOkna = new QSplitter(Qt::Vertical, this);
    podzialOkna->addWidget(lstZestawienie);
    podzialOkna->addWidget(tabWykresy);
    podzialOkna->setChildrenCollapsible(false);
    // A chart reads from about 260 pixels; the table gets the rest.
    tabWykresy->setMinimumHeight(260);
    podzialOkna->setStretchFactor(0, 2);
    podzialOkna->setStretchFactor(1, 3);

    auto* uklad = new QVBoxLayout(this);
    uklad->addLayout(gora);
    uklad->addLayout(taryfa);
    uklad->addWidget(podzialOkna, 1);
    uklad->addLayout(dol);
    resize(760, 680);

    // Any change of grouping goes through the full recompute, so the columns are fitted to the new
    // keys.
    connect(cboPodzial, &QComboBox::currentIndexChanged, this, &frmZestawienie::przelicz);
    // A heading click changes the indicator and lands in sortuj; sortuj blocks this signal when it
    // sets the indicator itself, so it is not entered twice.
    connect(naglowki, &QHeaderView::sortIndicatorChanged, this, &frmZestawienie::sortuj);
    connect(cboDrukarka, &QComboBox::currentIndexChanged, this, [this](int i) {
        // Copies the choice to the main window's combo; -1 (no entry chosen) is not copied, and an
        // index that already matches is left alone.
        if (i >= 0 && this->drukarki->currentIndex() != i)
            this->drukarki->setCurrentIndex(i);
    });
    connect(cmdDrukuj, &QPushButton::clicked, this, &frmZestawienie::cmdDrukuj_Click);
    connect(cmdEksportCsv, &QPushButton::clicked, this, &frmZestawienie::cmdEksportCsv_Click);
    connect(cmdEksportPdf, &QPushButton::clicked, this, &frmZestawienie::cmdEksportPdf_Click);
    connect(cmdZamknij, &QPushButton::clicked, this, &QDialog::reject);
    connect(cmdTaryfa, &QPushButton::clicked, this, &frmZestawienie::cmdTaryfa_Click);
    connect(cmdBezTaryfy, &QPushButton::clicked, this,
            [this] { zmienTaryfe(QString(), chkTaryfaKazde->isChecked()); });
    // The rule changes the costs of the tariff in use; without one it is only kept.
    connect(chkTaryfaKazde, &QCheckBox::clicked, this, [this](bool kazde) {
        // The saved value is what pokazTaryfe shows again at the next recompute.
        if (X.taryfaWUzyciu.isEmpty())
            X.ustawienia.ustaw(KluczINI::TaryfaKazde, kazde ? 1 : 0);
        else
            zmienTaryfe(X.taryfaWUzyciu, kazde);
    });

    auto* pomoc = new KlawiszPomocy(this);
    for (QWidget* w : {static_cast<QWidget*>(this), static_cast<QWidget*>(cboPodzial),
                       static_cast<QWidget*>(lstZestawienie), static_cast<QWidget*>(cboDrukarka),
                       static_cast<QWidget*>(cmdDrukuj), static_cast<QWidget*>(cmdEksportCsv),
                       static_cast<QWidget*>(cmdEksportPdf), static_cast<QWidget*>(cmdZamknij),
                       static_cast<QWidget*>(cmdTaryfa), static_cast<QWidget*>(cmdBezTaryfy),
                       static_cast<QWidget*>(chkTaryfaKazde)})
        pomoc->naZwolnienie(w);
}

int32_t frmZestawienie::podzial() const {
    // The combo's index is passed to the engine as the VRL_BY_* value, which holds only while its
    // items keep the order they were added in; inserting or moving an item changes the grouping
    // asked for.
    return cboPodzial->currentIndex();
}

void frmZestawienie::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    // A window brought back from the task bar shows what it showed.
    if (e->spontaneous())
        return;
    // The main window may have changed the printer while this one was hidden; since the indices
    // already match, the mirroring handler then sets nothing back.
    cboDrukarka->setCurrentIndex(drukarki->currentIndex());
    przelicz();
}

void frmZestawienie::przelicz() {
    // Under a failing status the engine leaves grupy empty, so the table and the chart then show
    // no rows.
    pokazTaryfe();
    pokazStatusRaportu(policzZestawienie(podzial(), grupy), QString(), QString(), true);
    // Sorted before the model sees the rows, so a new grouping or a new tariff keeps the column
    // and direction the user chose last.
    sortujZestawienie(grupy, kolumnaSortu, kierunekSortu == Qt::AscendingOrder);
    pokazWiersze(true);
    pokazWykresy();
}

void frmZestawienie::pokazTaryfe() {
    lblTaryfa->setText(Taryfa::opis());
    cmdBezTaryfy->setEnabled(!X.taryfaWUzyciu.isEmpty());
    // Shows the saved rule without the checkbox signalling a change of its own.
    const QSignalBlocker cicho(chkTaryfaKazde);
    chkTaryfaKazde->setChecked(X.ustawienia.liczba(KluczINI::TaryfaKazde) != 0);
}

void frmZestawienie::cmdTaryfa_Click() {
    QFileDialog plik(this);
    plik.setObjectName(QStringLiteral("PlikTaryfy"));
    plik.setWindowTitle(QStringLiteral("Plik taryfy"));
    plik.setAcceptMode(QFileDialog::AcceptOpen);
    plik.setFileMode(QFileDialog::ExistingFile);
    plik.setNameFilters(
        {QStringLiteral("Taryfa (*.csv)"), QStringLiteral("Wszystkie pliki (*.*)")});
    // Offers the tariff in use, otherwise the last one saved in the settings, so a file that is
    // not in use now is still preselected.
    const QString biezaca =
        !X.taryfaWUzyciu.isEmpty() ? X.taryfaWUzyciu : X.ustawienia.tekst(KluczINI::Taryfa);
    if (!biezaca.isEmpty())
        plik.selectFile(biezaca);
    // A cancelled dialog or an empty selection leaves the tariff and the settings untouched.
    if (plik.exec() != QDialog::Accepted || plik.selectedFiles().isEmpty())
        return;
    // The checkbox's current state goes with the new file, as it does for the Bez taryfy button.
    zmienTaryfe(plik.selectedFiles().constFirst(), chkTaryfaKazde->isChecked());
}

void frmZestawienie::zmienTaryfe(const QString& sciezka, bool kazde) {
    // During a print the tariff stays as it is and the controls are not refreshed.
    if (X.drukowanie)
        return;
    // A refused file changes nothing: the readouts stay as they are priced.
    if (!Taryfa::zmien(sciezka, kazde, this)) {
        pokazTaryfe();
        return;
    }
    // Saves X.taryfaWUzyciu as it stands after Taryfa::zmien, not the argument, and the rule with
    // it; for Bez taryfy the argument is empty.
    X.ustawienia.ustaw(KluczINI::Taryfa, X.taryfaWUzyciu);
    X.ustawienia.ustaw(KluczINI::TaryfaKazde, kazde ? 1 : 0);
    // The callback may be unset; when set it runs before przelicz, so the groups are read from the
    // engine after the main window has filtered again.
    if (poZmianieTaryfy)
        poZmianieTaryfy();
    przelicz();
}

void frmZestawienie::pokazWykresy() {
    QChart* stary = wykZestawienie->chart();
    // A new chart is made every time from grupy in their current order.
    wykZestawienie->setChart(charts::makeChart(seriaZestawienia(podzial(), grupy)));
    delete stary; // the view gives up the old chart without deleting it
    charts::Heat godziny;
    policzGodziny(godziny); // a failure shows an empty map; the groups already told it
    wykGodziny->ustaw(godziny);
}

void frmZestawienie::sortuj(int kolumna, Qt::SortOrder kierunek) {
    kolumnaSortu = kolumna;
    kierunekSortu = kierunek;
    QHeaderView* naglowki = lstZestawienie->horizontalHeader();
    // From a heading click the indicator already matches and nothing is set; from a call in code
    // it is set with the header's signals blocked, so sortuj is not entered again.
    if (naglowki->sortIndicatorSection() != kolumna || naglowki->sortIndicatorOrder() != kierunek) {
        const QSignalBlocker cicho(naglowki);
        naglowki->setSortIndicator(kolumna, kierunek);
    }
    sortujZestawienie(grupy, kolumna, kierunek == Qt::AscendingOrder);
    pokazWiersze(false);
}

// The groups in their order and "Razem" last, in bold, whatever the order.
void frmZestawienie::pokazWiersze(bool szerokosci) {
    // The same rows in another order: the model only rearranges them and the column widths stay.
    if (!szerokosci) {
        model->przestaw(grupy);
        return;
    }
    QFont gruba = lstZestawienie->font();
    gruba.setBold(true);
    // The headings come from the total, since the cost's heading depends on the tariff; the bold
    // font is handed to the model with the rows.
    model->ustaw(grupy, naglowkiZestawienia(podzial(), razemZestawienia(grupy)), gruba);
    // Every column as wide as its widest text (the margins an item view gives a
    // text, the grid line) or its heading with the order arrow, whichever is
    // wider: measured once here rather than cell by cell by the view.
    const auto teksty =
        model->szerokosci(QFontMetricsF(lstZestawienie->font()), QFontMetricsF(gruba));
    // Twice the focus frame's margin plus one, and one more for a visible grid; with a margin of 2
    // and the grid shown that is 2*(2+1)+1 = 7 pixels.
    const int margines = 2 * (lstZestawienie->style()->pixelMetric(QStyle::PM_FocusFrameHMargin,
                                                                   nullptr, lstZestawienie) +
                              1) +
                         (lstZestawienie->showGrid() ? 1 : 0);
    QHeaderView* naglowki = lstZestawienie->horizontalHeader();
    // teksty is read by column index up to liczbaKolumn; the heading's own size hint covers the
    // sort arrow, so the wider of the two wins.
    for (int k = 0; k < liczbaKolumn; ++k)
        naglowki->resizeSection(k, std::max(teksty[static_cast<std::size_t>(k)] + margines,
                                            naglowki->sectionSizeHint(k)));
}

// The print's lines; under a tariff, a last line saying so.
QList<QByteArray> frmZestawienie::linieWydruku() const {
    QList<QByteArray> linie = linieZestawienia(tytul(), podzial(), grupy);
    // A blank line, then the tariff's description converted to Windows-1250 like the other lines.
    if (!X.taryfaWUzyciu.isEmpty())
        linie << QByteArray() << kv::toAnsi(Taryfa::opis());
    return linie;
}

QString frmZestawienie::tytul() const {
    // The combo's text completes the title, for example "Zestawienie według dnia".
    return QStringLiteral("Zestawienie według ") + cboPodzial->currentText();
}

void frmZestawienie::rysujWykresy(QPainter& p, const QRectF& obszar) const {
    // Laid out as on a screen of about this size, then scaled to the page.
    const QSizeF uklad(900, 560);
    // The chart takes 58% of the height but no more than the 900:560 layout allows at this width;
    // for a 600x1000 area that is min(580, 373.3) = 373.3, and the map gets 1000 - 373.3 - 40 =
    // 586.7 below a gap of 4% of the height.
    const double wysokosc = obszar.height() * 0.58;
    const QRectF gora(obszar.left(), obszar.top(), obszar.width(),
                      std::min(wysokosc, obszar.width() * uklad.height() / uklad.width()));
    charts::paintChart(p, gora, seriaZestawienia(podzial(), grupy), uklad);
    const QRectF dol(obszar.left(), gora.bottom() + obszar.height() * 0.04, obszar.width(),
                     obszar.bottom() - gora.bottom() - obszar.height() * 0.04);
    // The map paints the data last given to wykGodziny, so the page shows what the last recompute
    // computed.
    charts::paintHeat(p, dol, wykGodziny->dane());
}

void frmZestawienie::cmdDrukuj_Click() {
    // The lines are captured by value, so the print callback reads a fixed copy; value(n) gives an
    // empty line for an index outside it, and every line reports status 0.
    const QList<QByteArray> linie = linieWydruku();
    drukujTekst(
        this, cboDrukarka, static_cast<int32_t>(linie.size()),
        [linie](int32_t n, QByteArray& linia) -> uint8_t {
            linia = linie.value(n);
            return 0;
        },
        QStringLiteral("Zestawienie.txt"),
        [this](QPainter& p, const QRectF& obszar) { rysujWykresy(p, obszar); });
}

void frmZestawienie::cmdEksportPdf_Click() {
    // The count question that follows confirms the replacing of a file.
    const QString sciezka = plikDoZapisu(this, QStringLiteral("Plik PDF (*.pdf)"),
                                         QStringLiteral("Zestawienie.pdf"), false);
    if (sciezka.isEmpty())
        return;
    const QList<QByteArray> linie = linieWydruku();
    const bool ok = drukujPdf(
        this, sciezka,
        TekstWydruku{static_cast<int32_t>(linie.size()),
                     [linie](int32_t n, QByteArray& linia) -> uint8_t {
                         linia = linie.value(n);
                         return 0;
                     },
                     [this](QPainter& p, const QRectF& obszar) { rysujWykresy(p, obszar); }});
    // Only success is announced in this method.
    if (ok)
        komunikat(QStringLiteral("Zapisano plik ") + sciezka, QMessageBox::Information,
                  QMessageBox::Ok, this);
}

void frmZestawienie::cmdEksportCsv_Click() {
    const QString sciezka = plikDoZapisu(this, QStringLiteral("Plik CSV (*.csv)"),
                                         QStringLiteral("Zestawienie.csv"), true);
    if (sciezka.isEmpty())
        return;
    // The rows go out in the order shown in the table.
    const std::string tresc = csvZestawienia(podzial(), grupy);
    // Written beside the old file and renamed over it: a failed write leaves it whole.
    const kv::FileResult wynik = kv::writeFileAtomically(sciezka, QByteArray::fromStdString(tresc));
    if (!wynik.ok()) {
        // The write's result is turned into a file status code and shown with the path; no success
        // message follows.
        pokazStatusPliku(kodPliku(wynik), sciezka, QString(), true);
        return;
    }
    komunikat(QStringLiteral("Zapisano plik ") + sciezka, QMessageBox::Information, QMessageBox::Ok,
              this);
}
