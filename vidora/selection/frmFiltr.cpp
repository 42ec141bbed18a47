#include "frmFiltr.h"

#include "Kontrolki.h"
#include "Obsluga_statusu.h"
#include "OrvEditBox.h"
#include "Pomoc.h"
#include "XZmienne.h"
#include "kvpaths.h"
#include "kvtext.h"

#include <QCloseEvent>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QInputDialog>
#include <QPushButton>
#include <QSaveFile>
#include <QTreeWidget>

namespace {

constexpr int dlugoscRekordu = frmFiltr::dlugoscNazwy + frmFiltr::dlugoscDefinicji;

// File-status codes of the viewer's messages.
constexpr uint8_t bladDysku = 1;
constexpr uint8_t dyskPelny = 61;
constexpr uint8_t brakDostepu = 75;
constexpr uint8_t brakSciezki = 76;

QByteArray pole(const QString& tekst, int dlugosc) {
    return kv::toAnsi(tekst).left(dlugosc).leftJustified(dlugosc, ' ');
}

uint8_t kodBledu(const QFileDevice& plik) {
    switch (plik.error()) {
    case QFileDevice::NoError:
        return 0;
    case QFileDevice::PermissionsError:
        return brakDostepu;
    case QFileDevice::ResourceError:
        return dyskPelny;
    case QFileDevice::OpenError:
        return QFileInfo(QFileInfo(plik.fileName()).path()).isDir() ? brakDostepu : brakSciezki;
    default:
        return bladDysku;
    }
}

} // namespace

frmFiltr::frmFiltr(OrvEditBox* linia, QWidget* rodzic) : QDialog(rodzic), linia(linia) {
    setObjectName(QStringLiteral("frmFiltr"));
    setWindowTitle(QStringLiteral("Lista filtrów"));
    // A fixed border without minimise and maximise buttons.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::MSWindowsFixedSizeDialogHint |
                   Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setModal(false);
    setFixedSize(480, 300);

    Filtry = new QTreeWidget(this);
    Filtry->setObjectName(QStringLiteral("Filtry"));
    Filtry->setColumnCount(2);
    Filtry->setHeaderLabels({QStringLiteral("Nazwa"), QStringLiteral("Definicja")});
    Filtry->setRootIsDecorated(false);
    Filtry->setSelectionMode(QAbstractItemView::SingleSelection);
    Filtry->setColumnWidth(0, 150);
    Filtry->setGeometry(6, 6, 468, 250);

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
        b->setGeometry(x, 264, 111, 28);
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

QString frmFiltr::sciezka(const QString& nazwa) const {
    return kv::resolveName(katalogDanych(), nazwa);
}

uint8_t frmFiltr::wczytajFiltry() {
    QFile plik(sciezka(QStringLiteral("filtry.dat")));
    // A fresh install has no list yet: it starts empty.
    if (!plik.exists()) {
        Filtry->clear();
        return 0;
    }
    if (!plik.open(QIODevice::ReadOnly))
        return kodBledu(plik);
    Filtry->clear();
    while (true) {
        const QByteArray rekord = plik.read(dlugoscRekordu);
        if (rekord.size() < dlugoscRekordu)
            break;
        new QTreeWidgetItem(Filtry, {kv::fromAnsi(rekord.left(dlugoscNazwy)),
                                     kv::fromAnsi(rekord.mid(dlugoscNazwy))});
    }
    return 0;
}

// The new list is written beside the old one and takes its place only once it
// is complete on disk; the old one becomes filtry.bak. A failed write leaves
// filtry.dat as it was.
uint8_t frmFiltr::zapiszFiltry() {
    const QString dat = sciezka(QStringLiteral("filtry.dat"));
    const QString bak = sciezka(QStringLiteral("filtry.bak"));
    QByteArray tresc;
    tresc.reserve(Filtry->topLevelItemCount() * dlugoscRekordu);
    for (int i = 0; i < Filtry->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* wpis = Filtry->topLevelItem(i);
        tresc += pole(wpis->text(0), dlugoscNazwy);
        tresc += pole(wpis->text(1), dlugoscDefinicji);
    }
    QSaveFile plik(dat);
    if (!plik.open(QIODevice::WriteOnly))
        return kodBledu(plik);
    if (plik.write(tresc) != tresc.size()) {
        const uint8_t kod = kodBledu(plik);
        plik.cancelWriting();
        return kod ? kod : bladDysku;
    }
    // The previous list; failures here are of no matter (a first save has none).
    QFile::remove(bak);
    if (QFileInfo::exists(dat))
        QFile::copy(dat, bak);
    if (!plik.commit())
        return kodBledu(plik) ? kodBledu(plik) : bladDysku;
    return 0;
}

void frmFiltr::cmdDodaj_Click() {
    QString proponowana;
    while (true) {
        bool ok = false;
        const QString odpowiedz =
            QInputDialog::getText(this, X.nazwaProgramu,
                                  QStringLiteral("Wprowadź nazwę dla filtru (max. 20 znaków)"),
                                  QLineEdit::Normal, proponowana, &ok)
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

void frmFiltr::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    if (QWidget* glowne = parentWidget())
        move(glowne->frameGeometry().center() - rect().center());
}
