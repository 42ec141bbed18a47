#include "frmRoot.h"

#include "Archiwum.h"
#include "Obsluga_statusu.h"
#include "OrvEditBox.h"
#include "Platforma.h"
#include "PlikINI.h"
#include "Pomoc.h"
#include "Raport.h"
#include "Wydruk.h"
#include "XZmienne.h"
#include "frmAbout.h"
#include "frmObrazek.h"
#include "kvpaths.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QFrame>
#include <QHeaderView>
#include <QPushButton>
#include <QScrollBar>
#include <QTableWidget>
#include <QThread>
#include <QTimer>

namespace {

// Design size of the window's client area, in pixels.
constexpr int szerokoscProjektu = 607;
constexpr int wysokoscProjektu = 372;

QPushButton* przycisk(QWidget* rodzic, const char* nazwa, const QString& napis,
                      const QString& podpowiedz, QRect miejsce) {
    auto* b = new QPushButton(napis, rodzic);
    b->setObjectName(QString::fromLatin1(nazwa));
    b->setToolTip(podpowiedz);
    b->setGeometry(miejsce);
    b->setAutoDefault(false);
    return b;
}

} // namespace

frmRoot::frmRoot(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("frmRoot"));
    setWindowTitle(QStringLiteral("Vidora"));
    pomoc = new KlawiszPomocy(this);
    zbudujKontrolki();
    resize(szerokoscProjektu, wysokoscProjektu);
}

frmRoot::~frmRoot() {
    zamknijSilnik();
}

void frmRoot::zbudujKontrolki() {
    txtFiltr = new OrvEditBox(this);
    txtFiltr->setObjectName(QStringLiteral("txtFiltr"));
    txtFiltr->setToolTip(QStringLiteral("Linia filtru"));
    const int wysokoscFiltru = txtFiltr->sizeHint().height();
    const int szerokoscPaska = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    txtFiltr->setGeometry(3, 2, 580, wysokoscFiltru);

    cmdFiltr = przycisk(this, "cmdFiltr", QStringLiteral("&F"),
                        QStringLiteral("Otwiera okno z definicjami filtrów"),
                        QRect(585, 2, 17, wysokoscFiltru));
    QFont czcionkaF = txtFiltr->font();
    czcionkaF.setBold(true);
    cmdFiltr->setFont(czcionkaF);

    Lista = new QTableWidget(this);
    Lista->setObjectName(QStringLiteral("Lista"));
    Lista->setColumnCount(1);
    Lista->horizontalHeader()->hide();
    Lista->verticalHeader()->hide();
    Lista->setFont(txtFiltr->font());
    Lista->verticalHeader()->setMinimumSectionSize(1);
    Lista->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    Lista->verticalHeader()->setDefaultSectionSize(QFontMetrics(txtFiltr->font()).height() + 2);
    Lista->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Lista->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Lista->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Lista->setSelectionMode(QAbstractItemView::NoSelection);
    Lista->setShowGrid(false);
    Lista->setWordWrap(false);
    Lista->setTextElideMode(Qt::ElideNone);
    Lista->setAutoScroll(false);
    Lista->setGeometry(1, wysokoscFiltru + 5, 590, 260);

    VScroll = new QScrollBar(Qt::Vertical, this);
    VScroll->setObjectName(QStringLiteral("VScroll"));
    VScroll->setFocusPolicy(Qt::StrongFocus);
    VScroll->setGeometry(592, 2 + wysokoscFiltru, szerokoscPaska, 273);
    HScroll = new QScrollBar(Qt::Horizontal, this);
    HScroll->setObjectName(QStringLiteral("HScroll"));
    HScroll->setFocusPolicy(Qt::StrongFocus);
    HScroll->setGeometry(1, 285, 590, szerokoscPaska);
    VScroll->setRange(0, 0);
    HScroll->setRange(0, 0);

    Frame = new QFrame(this);
    Frame->setObjectName(QStringLiteral("Frame"));
    Frame->setGeometry(0, 300, szerokoscProjektu, 38);

    cboDrukarka = new QComboBox(Frame);
    cboDrukarka->setObjectName(QStringLiteral("cboDrukarka"));
    cboDrukarka->setToolTip(QStringLiteral("Wybór drukarki"));
    cboDrukarka->setGeometry(5, 7, 190, 25);
    cboDrukarka->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    cmdDrukuj = przycisk(Frame, "cmdDrukuj", QStringLiteral("&Drukuj"),
                         QStringLiteral("Drukuje zaznaczone pozycje listy połączeń"),
                         QRect(199, 7, 70, 25));
    cmdOdczytaj = przycisk(Frame, "cmdOdczytaj", QStringLiteral("&Dane"),
                           QStringLiteral("Otwiera okno z listą plików, odczytów Kolvara"),
                           QRect(273, 7, 70, 25));
    cmdFiltr2 =
        przycisk(Frame, "cmdFiltr2", QStringLiteral("&Filtry"),
                 QStringLiteral("Otwiera okno z definicjami filtrów"), QRect(347, 7, 70, 25));
    cmdKolvar = przycisk(Frame, "cmdKolvar", QStringLiteral("&Kolvar"),
                         QStringLiteral("Uruchamia aplikację Kolvar"), QRect(421, 7, 70, 25));
    cmdAbout =
        przycisk(Frame, "cmdAbout", QString(),
                 QStringLiteral("Otwiera okno z informacjami o programie"), QRect(495, 7, 30, 25));
    cmdZamknij = przycisk(Frame, "cmdZamknij", QStringLiteral("&Zamknij"),
                          QStringLiteral("Zamyka aplikację"), QRect(532, 7, 70, 25));

    // Present as in the original window, never switched on.
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));

    connect(cmdDrukuj, &QPushButton::clicked, this, [this] { drukujRaport(this, cboDrukarka); });
    connect(cmdOdczytaj, &QPushButton::clicked, this, &frmRoot::cmdOdczytaj_Click);
    connect(cmdKolvar, &QPushButton::clicked, this, &frmRoot::cmdKolvar_Click);
    connect(cmdAbout, &QPushButton::clicked, this, &frmRoot::cmdAbout_Click);
    connect(cmdZamknij, &QPushButton::clicked, this, &QWidget::close);
    connect(VScroll, &QScrollBar::valueChanged, this, &frmRoot::VScroll_Change);
    connect(HScroll, &QScrollBar::valueChanged, this, &frmRoot::HScroll_Change);
    connect(txtFiltr, &OrvEditBox::Modify, this, &frmRoot::Filter_modify);
    connect(txtFiltr, &OrvEditBox::OffsetModify, this, &frmRoot::txtFiltr_OffsetModify);
    VScroll->installEventFilter(this);
    HScroll->installEventFilter(this);

    pomoc->naZwolnienie(this);
    for (QWidget* w : {static_cast<QWidget*>(cboDrukarka), static_cast<QWidget*>(cmdAbout),
                       static_cast<QWidget*>(cmdDrukuj), static_cast<QWidget*>(cmdFiltr2),
                       static_cast<QWidget*>(cmdOdczytaj), static_cast<QWidget*>(cmdKolvar),
                       static_cast<QWidget*>(cmdZamknij), static_cast<QWidget*>(Lista)})
        pomoc->naZwolnienie(w);
    pomoc->naNacisniecie(cmdFiltr);
    pomoc->naNacisniecie(VScroll);
}

bool frmRoot::Form_Load(const QString& argument) {
    X.nazwaProgramu = QStringLiteral("Vidora");
    frmObrazek obrazek;
    obrazek.show();

    const QString biblioteka = X.bibliotekaRaportu.isEmpty()
                                   ? Raport::sciezkaBiblioteki(katalogBazowy())
                                   : X.bibliotekaRaportu;
    X.uchwytRaportu = Raport::zaladuj(biblioteka) ? Raport::Open() : 0;
    if (X.uchwytRaportu == 0) {
        obrazek.hide();
        komunikat(QStringLiteral("Błąd dll."));
        koniec = true;
        return false;
    }
    silnikZamkniety = false;
    QCoreApplication::processEvents();

    wypelnijListeDrukarek();
    for (QWidget* w : kontrolkiDanych())
        w->setEnabled(false);
    X.katalogProgramu = kv::joinPath(katalogBazowy(), QString());
    X.odczytyWybrane.clear();

    X.wynikOperacji = przegladajArchiwum(X.listaOdczytow);
    if (pokazStatusPliku(X.wynikOperacji, QString(), QString(), false)) {
        obrazek.hide();
        komunikat(QStringLiteral("Błąd odczytu plików Kolvara."), QMessageBox::Critical);
        zakonczProgram();
        return false;
    }
    if (!wczytajUstawienia(cboDrukarka))
        komunikat(QStringLiteral("Błąd odczytu pliku konfiguracyjnego."), QMessageBox::Critical);

    const QPalette paleta = QApplication::palette();
    X.kolorTla = paleta.color(QPalette::Base);
    X.kolorTekstu = paleta.color(QPalette::Text);
    X.kolorTlaZaznaczenia = paleta.color(QPalette::Highlight);
    X.kolorTekstuZaznaczenia = paleta.color(QPalette::HighlightedText);

    if (X.czasPowitania > 0)
        QThread::msleep(static_cast<unsigned long>(X.czasPowitania));
    obrazek.hide();

    wierszKotwicy = -1;
    odznaczanie = false;
    zajety = false;
    X.trybSzybkosci = false;
    X.trybLiniiKomend = false;
    pokazNaglowek();

    if (!argument.isEmpty()) {
        cmdOdczytaj->hide();
        cmdKolvar->hide();
        X.trybLiniiKomend = true;
        X.wynikOperacji = Raport::InsertDataBlock(X.uchwytRaportu, argument, 0);
        if (X.wynikOperacji != 0) {
            komunikat(QStringLiteral("Błąd pliku."));
            zakonczProgram();
            return false;
        }
        X.daneWczytane = true;
        cmdOdczytaj_Click();
    }

    QFont czcionka = cmdAbout->font();
    czcionka.setPointSize(12);
    cmdAbout->setFont(czcionka);
    cmdAbout->setText(QString(QChar(0xA9)));
    return true;
}

// The controls that work only with readouts loaded.
QList<QWidget*> frmRoot::kontrolkiDanych() const {
    return {cmdDrukuj, Lista, txtFiltr, cmdFiltr, cmdFiltr2, HScroll, VScroll};
}

void frmRoot::Form_Activate() {
    ulozOkno();
    const bool dane = X.daneWczytane;
    for (QWidget* w : kontrolkiDanych())
        w->setEnabled(dane);
    if (!dane) {
        HScroll->setMaximum(0);
        VScroll->setMaximum(0);
    }
}

// The first show and the return from a modal window count as activations also
// where no window manager activates the window.
void frmRoot::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    Form_Activate();
}

void frmRoot::changeEvent(QEvent* e) {
    if (e->type() == QEvent::ActivationChange && isActiveWindow())
        Form_Activate();
    QWidget::changeEvent(e);
}

void frmRoot::closeEvent(QCloseEvent* e) {
    if (koniec) {
        e->accept();
        return;
    }
    // A print reads the report to its end; the program closes after it.
    if (X.drukowanie) {
        e->ignore();
        return;
    }
    if (komunikat(QStringLiteral("Czy zamknąć aplikację?"), QMessageBox::Question,
                  QMessageBox::Yes | QMessageBox::No, this) != QMessageBox::Yes) {
        e->ignore();
        return;
    }
    // The named filters come with their window.
    zamknijSilnik();
    zapiszUstawienia(cboDrukarka);
    zakonczProgram();
    e->accept();
}

void frmRoot::zamknijSilnik() {
    if (silnikZamkniety || X.uchwytRaportu == 0)
        return;
    Raport::Close(X.uchwytRaportu);
    silnikZamkniety = true;
}

void frmRoot::zakonczProgram() {
    zamknijSilnik();
    koniec = true;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w != this)
            w->hide();
    }
    hide();
    // Outside the main loop (start-up) the caller returns and main ends.
    if (QThread::currentThread()->loopLevel() > 0)
        QCoreApplication::exit(0);
}

void frmRoot::cmdKolvar_Click() {
#if defined(Q_OS_WIN)
    const QString program = kv::resolveName(katalogBazowy(), QStringLiteral("KOLVEX.EXE"));
#else
    const QString program = kv::resolveName(katalogBazowy(), QStringLiteral("kolvex"));
#endif
    const QString serwer = X.serwerKolvara.isEmpty()
                               ? Platforma::domyslnySerwerKolvara(katalogBazowy())
                               : X.serwerKolvara;
    if (X.zadanieKolvara != 0) {
        if (Platforma::dziala(X.zadanieKolvara)) {
            Platforma::przywolaj(serwer);
            return;
        }
        X.zadanieKolvara = 0;
    }
    // A new process comes up in front by itself.
    X.zadanieKolvara = Platforma::uruchom(program, katalogBazowy());
    if (X.zadanieKolvara == 0)
        komunikat(QStringLiteral("Błąd podczas próby wywołania programu Kolvar."),
                  QMessageBox::Critical);
}

void frmRoot::cmdAbout_Click() {
    {
        frmAbout okno(this);
        okno.exec();
    }
    Form_Activate();
}
