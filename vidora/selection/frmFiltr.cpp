#include "frmFiltr.h"

#include "Kontrolki.h"
#include "Obsluga_statusu.h"
#include "OrvEditBox.h"
#include "Pomoc.h"
#include "RodzajOkna.h"
#include "XZmienne.h"
#include "kvfile.h"
#include "kvpaths.h"
#include "kvtext.h"

#include "Filtr.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHeaderView>
#include <QInputDialog>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QStyledItemDelegate>
#include <QTreeWidget>
#include <algorithm>
#include <cerrno>

namespace {

constexpr int dlugoscRekordu = frmFiltr::dlugoscNazwy + frmFiltr::dlugoscDefinicji;

QByteArray pole(const QString& tekst, int dlugosc) {
    return kv::toAnsi(tekst).left(dlugosc).leftJustified(dlugosc, ' ');
}

// Pixels between the definitions' column edge and its first character.
constexpr int marginesDefinicji = 3;

// Text one character per column at the filter line's pitch, as the report list
// and the filter line draw it, so a definition reads in the report's columns.
void rysujKolumny(QPainter* p, const QRect& r, const QString& tekst, const QFont& czcionka) {
    p->save();
    p->setFont(czcionka);
    p->setClipRect(r);
    const QFontMetrics fm(czcionka);
    const int cw = OrvEditBox::CharWidth(czcionka);
    const int y = r.y() + (r.height() - fm.height()) / 2 + fm.ascent();
    for (int i = 0; i < tekst.size(); ++i)
        if (tekst.at(i) != u' ')
            p->drawText(r.x() + marginesDefinicji + i * cw, y, QString(tekst.at(i)));
    p->restore();
}

class RysowanieDefinicji : public QStyledItemDelegate {
public:
    RysowanieDefinicji(OrvEditBox* linia, QObject* rodzic)
        : QStyledItemDelegate(rodzic), linia(linia) {}

    void paint(QPainter* p, const QStyleOptionViewItem& opcje,
               const QModelIndex& indeks) const override {
        QStyleOptionViewItem o(opcje);
        initStyleOption(&o, indeks);
        const QString tekst = o.text;
        o.text.clear();
        const QWidget* w = o.widget;
        QStyle* styl = w ? w->style() : QApplication::style();
        styl->drawControl(QStyle::CE_ItemViewItem, &o, p, w);
        p->setPen(o.palette.color(
            o.state & QStyle::State_Enabled ? QPalette::Active : QPalette::Disabled,
            o.state & QStyle::State_Selected ? QPalette::HighlightedText : QPalette::Text));
        rysujKolumny(p, o.rect, tekst, czcionka());
    }
    QSize sizeHint(const QStyleOptionViewItem& opcje, const QModelIndex& indeks) const override {
        const QSize s = QStyledItemDelegate::sizeHint(opcje, indeks);
        return {s.width(), std::max(s.height(), QFontMetrics(czcionka()).height() + 4)};
    }

private:
    QFont czcionka() const { return linia ? linia->font() : QFont(); }
    // The main window's filter line may go before this window on closing.
    QPointer<OrvEditBox> linia;
};

// The heading "Definicja" over the report's own column headings, greyed as on
// the empty filter line, at the columns the definitions are drawn in.
class NaglowekDefinicji : public QHeaderView {
public:
    explicit NaglowekDefinicji(OrvEditBox* linia, QWidget* rodzic)
        : QHeaderView(Qt::Horizontal, rodzic), linia(linia) {}

protected:
    void paintSection(QPainter* p, const QRect& r, int kolumna) const override {
        QHeaderView::paintSection(p, r, kolumna);
        if (kolumna != 1)
            return;
        const QString naglowek = naglowekRaportu();
        if (naglowek.trimmed().isEmpty())
            return;
        const int wysokosc = QFontMetrics(czcionka()).height() + 2;
        p->setPen(palette().color(QPalette::Disabled, QPalette::Text));
        rysujKolumny(p, QRect(r.x(), r.bottom() - wysokosc, r.width(), wysokosc), naglowek,
                     czcionka());
    }
    QSize sectionSizeFromContents(int kolumna) const override {
        QSize s = QHeaderView::sectionSizeFromContents(kolumna);
        s.setHeight(s.height() + QFontMetrics(czcionka()).height() + 2);
        return s;
    }

private:
    QFont czcionka() const { return linia ? linia->font() : QFont(); }
    // The main window's filter line may go before this window on closing.
    QPointer<OrvEditBox> linia;
};

} // namespace

frmFiltr::frmFiltr(OrvEditBox* linia, QWidget* rodzic) : QDialog(rodzic), linia(linia) {
    setObjectName(QStringLiteral("frmFiltr"));
    setWindowTitle(QStringLiteral("Lista filtrów"));
    // A fixed border without minimise and maximise buttons.
    setWindowFlags(oknoStale);
    setModal(false);
    setFixedSize(szerokoscOkna, wysokoscOkna);

    Filtry = new QTreeWidget(this);
    Filtry->setObjectName(QStringLiteral("Filtry"));
    Filtry->setColumnCount(2);
    Filtry->setHeaderLabels({QStringLiteral("Nazwa"), QStringLiteral("Definicja")});
    Filtry->setRootIsDecorated(false);
    Filtry->setSelectionMode(QAbstractItemView::SingleSelection);
    auto* naglowek = new NaglowekDefinicji(linia, Filtry);
    naglowek->setDefaultAlignment(Qt::AlignLeft | Qt::AlignTop);
    Filtry->setHeader(naglowek);
    Filtry->setHeaderLabels({QStringLiteral("Nazwa"), QStringLiteral("Definicja")});
    Filtry->setItemDelegateForColumn(1, new RysowanieDefinicji(linia, Filtry));
    // Whole pixels sideways, so a scrolled definition stays under its headings.
    Filtry->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    Filtry->setUniformRowHeights(true);
    Filtry->setColumnWidth(0, 150);
    Filtry->setGeometry(6, 6, szerokoscOkna - 12, wysokoscOkna - 50);
    dopasujKolumne();

    cmdDodaj = przycisk(this, "cmdDodaj", QStringLiteral("&Dodaj"),
                        QStringLiteral("Dodaje linie filtru do listy filtrów"));
    cmdUsun = przycisk(this, "cmdUsun", QStringLiteral("&Usuń"),
                       QStringLiteral("Usuwa definicję filtru z listy filtrów"));
    cmdFiltr = przycisk(this, "cmdFiltr", QStringLiteral("&Zastosuj"),
                        QStringLiteral("Kopiuje z listy filtrów definicję do linii filtru"));
    cmdZamknij =
        przycisk(this, "cmdZamknij", QStringLiteral("Z&amknij"), QStringLiteral("Zamyka okno"));
    int x = 6;
    for (QPushButton* b : {cmdDodaj, cmdUsun, cmdFiltr, cmdZamknij}) {
        b->setGeometry(x, wysokoscOkna - 36, 111, 28);
        x += 119;
    }

    connect(cmdDodaj, &QPushButton::clicked, this, &frmFiltr::cmdDodaj_Click);
    connect(cmdUsun, &QPushButton::clicked, this, &frmFiltr::cmdUsun_Click);
    connect(cmdFiltr, &QPushButton::clicked, this, &frmFiltr::cmdFiltr_Click);
    connect(cmdZamknij, &QPushButton::clicked, this, &frmFiltr::cmdZamknij_Click);
    connect(Filtry, &QTreeWidget::itemDoubleClicked, this, &frmFiltr::cmdFiltr_Click);

    auto* pomoc = new KlawiszPomocy(this);
    for (QWidget* w : {static_cast<QWidget*>(this), static_cast<QWidget*>(cmdDodaj),
                       static_cast<QWidget*>(cmdFiltr), static_cast<QWidget*>(cmdUsun),
                       static_cast<QWidget*>(cmdZamknij), static_cast<QWidget*>(Filtry)})
        pomoc->naZwolnienie(w);
}

void frmFiltr::dopasujKolumne() {
    // Room for every column a definition can have.
    Filtry->setColumnWidth(1, 2 * marginesDefinicji +
                                  dlugoscDefinicji * OrvEditBox::CharWidth(linia->font()));
    Filtry->header()->setStretchLastSection(false);
    Filtry->header()->updateGeometry();
}

int frmFiltr::kolumnaDefinicji(int n) const {
    return Filtry->viewport()
               ->mapTo(Filtry, QPoint(Filtry->header()->sectionViewportPosition(1), 0))
               .x() +
           marginesDefinicji + n * OrvEditBox::CharWidth(linia->font());
}

QString frmFiltr::sciezka(const QString& nazwa) const {
    return kv::resolveName(katalogDanych(), nazwa);
}

uint8_t frmFiltr::wczytajFiltry() {
    QByteArray tresc;
    const kv::FileResult wynik = kv::readRegularFile(sciezka(QStringLiteral("filtry.dat")), tresc);
    // A fresh install has no list yet: it starts empty.
    if (wynik.error == ENOENT) {
        Filtry->clear();
        return 0;
    }
    if (!wynik.ok())
        return kodPliku(wynik);
    Filtry->clear();
    for (qsizetype i = 0; i + dlugoscRekordu <= tresc.size(); i += dlugoscRekordu)
        new QTreeWidgetItem(Filtry, {kv::fromAnsi(tresc.mid(i, dlugoscNazwy)),
                                     kv::fromAnsi(tresc.mid(i + dlugoscNazwy, dlugoscDefinicji))});
    return 0;
}

// The previous list goes to filtry.bak, then the new one is written beside
// filtry.dat and takes its place only once it is complete on disk. A failed
// write (a full disk) leaves filtry.dat as it was.
uint8_t frmFiltr::zapiszFiltry() {
    const QString dat = sciezka(QStringLiteral("filtry.dat"));
    QByteArray tresc;
    tresc.reserve(Filtry->topLevelItemCount() * dlugoscRekordu);
    for (int i = 0; i < Filtry->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* wpis = Filtry->topLevelItem(i);
        tresc += pole(wpis->text(0), dlugoscNazwy);
        tresc += pole(wpis->text(1), dlugoscDefinicji);
    }
    // The previous list; failures here are of no matter (a first save has none).
    QByteArray poprzednia;
    if (kv::readRegularFile(dat, poprzednia).ok())
        kv::writeFileAtomically(sciezka(QStringLiteral("filtry.bak")), poprzednia);
    return kodPliku(kv::writeFileAtomically(dat, tresc));
}

void frmFiltr::cmdDodaj_Click() {
    QString proponowana;
    while (true) {
        bool ok = false;
        const QString odpowiedz =
            QInputDialog::getText(this, X.nazwaProgramu,
                                  QStringLiteral("Wprowadź nazwę dla filtru (max. 20 znaków)"),
                                  QLineEdit::Normal, proponowana, &ok, oknoStale)
                .trimmed();
        if (!ok || odpowiedz.isEmpty())
            return;
        proponowana = odpowiedz;
        if (odpowiedz.size() > dlugoscNazwy) {
            komunikat(QStringLiteral("Wprowadzona nazwa jest zbyt długa."),
                      QMessageBox::Information, QMessageBox::Ok, this);
            continue;
        }
        bool jest = false;
        for (int i = 0; i < Filtry->topLevelItemCount() && !jest; ++i)
            jest = Filtry->topLevelItem(i)->text(0).trimmed().compare(odpowiedz,
                                                                      Qt::CaseInsensitive) == 0;
        if (jest) {
            komunikat(
                QStringLiteral("Wprowadzona nazwa już istnieje na liście dostępnych filtrów."),
                QMessageBox::Information, QMessageBox::Ok, this);
            continue;
        }
        new QTreeWidgetItem(Filtry, {odpowiedz, linia->Text()});
        return;
    }
}

void frmFiltr::cmdUsun_Click() {
    const QList<QTreeWidgetItem*> wybrane = Filtry->selectedItems();
    if (!wybrane.isEmpty())
        delete wybrane.first();
}

void frmFiltr::cmdFiltr_Click() {
    const QList<QTreeWidgetItem*> wybrane = Filtry->selectedItems();
    if (!wybrane.isEmpty())
        Q_EMIT zastosuj(wybrane.first()->text(1));
}

void frmFiltr::cmdZamknij_Click() {
    if (pokazStatusPliku(zapiszFiltry(), QString(), QString(), true))
        return;
    zapisane = true;
    close();
    zapisane = false;
}

// The close box (and Esc): saved once; after a failed save the window stays
// open, since the list has no other copy.
void frmFiltr::closeEvent(QCloseEvent* e) {
    if (!zapisane && pokazStatusPliku(zapiszFiltry(), QString(), QString(), true)) {
        e->ignore();
        return;
    }
    e->accept();
}

void frmFiltr::reject() {
    close();
}

// Beside the main window (right, left, below or above it), where the screen has
// room, so that the report stays in view; else shorter, in the widest room
// beside it; else over the report's rows, never over the main window's buttons.
void frmFiltr::showEvent(QShowEvent* e) {
    // The report's font may have changed since the last show.
    dopasujKolumne();
    Filtry->header()->viewport()->update();
    QDialog::showEvent(e);
    QWidget* glowne = parentWidget();
    if (!glowne)
        return;
    ustawWysokosc(wysokoscOkna);
    const QRect g = glowne->frameGeometry();
    // Before its first show the window's own frame is not known yet: taken to
    // be the main window's, so that the title bar does not cover the main one.
    const QMargins brzegi(glowne->geometry().left() - g.left(), glowne->geometry().top() - g.top(),
                          g.right() - glowne->geometry().right(),
                          g.bottom() - glowne->geometry().bottom());
    const bool znanaRamka = frameGeometry() != geometry();
    const QSize dodatek =
        znanaRamka ? frameGeometry().size() - size() : QSize(0, 0).grownBy(brzegi);
    const QPoint przesuniecie = znanaRamka ? QPoint() : QPoint(brzegi.left(), brzegi.top());
    const QRect ekran = glowne->screen() ? glowne->screen()->availableGeometry() : QRect();
    if (ekran.isEmpty())
        return;
    // The rooms beside the main window, whole screen high or wide.
    const QRect obok[] = {
        QRect(QPoint(g.right() + 1, ekran.top()), ekran.bottomRight()),
        QRect(ekran.topLeft(), QPoint(g.left() - 1, ekran.bottom())),
        QRect(QPoint(ekran.left(), g.bottom() + 1), ekran.bottomRight()),
        QRect(ekran.topLeft(), QPoint(ekran.right(), g.top() - 1)),
    };
    // Near the main window's top-left corner, inside the room.
    const auto wMiejscu = [&](const QRect& pokoj, QSize ramka) {
        const int x = std::clamp(g.left(), pokoj.left(), pokoj.right() + 1 - ramka.width());
        const int y = std::clamp(g.top(), pokoj.top(), pokoj.bottom() + 1 - ramka.height());
        const bool poziomo = pokoj.height() == ekran.height();
        return QPoint(poziomo ? pokoj.left() : x, poziomo ? y : pokoj.top());
    };
    const QSize pelna = size() + dodatek;
    for (const QRect& pokoj : obok) {
        if (pokoj.width() >= pelna.width() && pokoj.height() >= pelna.height()) {
            move(wMiejscu(pokoj, pelna) + przesuniecie);
            return;
        }
    }
    // Shorter, in the room that leaves it tallest.
    const QRect* najlepszy = nullptr;
    for (const QRect& pokoj : obok) {
        if (pokoj.width() >= pelna.width() && pokoj.height() - dodatek.height() >= najnizsze &&
            (!najlepszy || pokoj.height() > najlepszy->height()))
            najlepszy = &pokoj;
    }
    if (najlepszy) {
        ustawWysokosc(std::min(wysokoscOkna, najlepszy->height() - dodatek.height()));
        move(wMiejscu(*najlepszy, size() + dodatek) + przesuniecie);
        return;
    }
    // Over the main window, right-aligned, from its top down to its buttons.
    const int dol = przyciski ? przyciski->mapToGlobal(QPoint(0, 0)).y() : g.bottom() + 1;
    const int gora = std::max(ekran.top(), g.top());
    ustawWysokosc(std::clamp(dol - gora - dodatek.height(), najnizsze, wysokoscOkna));
    const QSize ramka = size() + dodatek;
    const int x = std::clamp(g.right() + 1 - ramka.width(), ekran.left(),
                             std::max(ekran.left(), ekran.right() + 1 - ramka.width()));
    move(QPoint(x, gora) + przesuniecie);
}

// The list takes what the height leaves above the row of buttons.
void frmFiltr::ustawWysokosc(int wysokosc) {
    if (height() == wysokosc && Filtry->height() == wysokosc - 50)
        return;
    setFixedSize(szerokoscOkna, wysokosc);
    Filtry->setGeometry(6, 6, szerokoscOkna - 12, wysokosc - 50);
    for (QPushButton* b : {cmdDodaj, cmdUsun, cmdFiltr, cmdZamknij})
        b->move(b->x(), wysokosc - 36);
}
