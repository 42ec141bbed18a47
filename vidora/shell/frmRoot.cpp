#include "frmRoot.h"

#include "Archiwum.h"
#include "Eksport.h"
#include "Filtr.h"
#include "Lista.h"
#include "Obsluga_statusu.h"
#include "OrvEditBox.h"
#include "Platforma.h"
#include "PlikINI.h"
#include "Pomoc.h"
#include "Raport.h"
#include "Sumy.h"
#include "Taryfa.h"
#include "Wydruk.h"
#include "XZmienne.h"
#include "frmAbout.h"
#include "frmFiltr.h"
#include "frmObrazek.h"
#include "frmOpcje_Drukarki.h"
#include "frmPliki.h"
#include "frmZestawienie.h"
#include "kvpaths.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPrinterInfo>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QThread>
#include <QTimer>
#include <QToolButton>

namespace {

// Design size of the window's client area, in pixels.
constexpr int szerokoscProjektu = 607;
constexpr int wysokoscProjektu = 372;
// What a window frame adds to the client area: the layout is reckoned in outer
// sizes, and these allowances make it fill the client area with a small margin.
constexpr int ramkaPoziomo = 4;
constexpr int ramkaPionowo = 30;
// Rows of the list that the smallest window still shows.
constexpr int najmniejWierszy = 3;
// Height of the totals line under the button row.
constexpr int wysokoscSum = 24;

void ustawLewo(QWidget* w, int x) {
    w->move(x, w->y());
}
void ustawGore(QWidget* w, int y) {
    w->move(w->x(), y);
}
// A negative size cannot be set: that step is left out.
void ustawSzerokosc(QWidget* w, int s) {
    if (s >= 0)
        w->resize(s, w->height());
}
void ustawWysokosc(QWidget* w, int s) {
    if (s >= 0)
        w->resize(w->width(), s);
}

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
    resize(szerokoscProjektu, wysokoscProjektu + wysokoscSum);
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

    Lista = new ::Lista(this, txtFiltr);
    Lista->setGeometry(1, wysokoscFiltru + 5, 590, 260);
    Lista->VScroll->setGeometry(592, 2 + wysokoscFiltru, szerokoscPaska, 273);
    Lista->HScroll->setGeometry(1, 285, 590, szerokoscPaska);
    txtFiltr->setAcceptedChar(znakFiltru);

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
    // One Alt letter per control: "&Drukuj" keeps D, "&F" keeps F.
    cmdOdczytaj = przycisk(Frame, "cmdOdczytaj", QStringLiteral("D&ane"),
                           QStringLiteral("Otwiera okno z listą plików, odczytów Kolvara"),
                           QRect(273, 7, 70, 25));
    cmdFiltr2 =
        przycisk(Frame, "cmdFiltr2", QStringLiteral("F&iltry"),
                 QStringLiteral("Otwiera okno z definicjami filtrów"), QRect(347, 7, 70, 25));
    cmdKolvar = przycisk(Frame, "cmdKolvar", QStringLiteral("&Kolvar"),
                         QStringLiteral("Uruchamia aplikację Kolvar"), QRect(421, 7, 70, 25));
    cmdAbout =
        przycisk(Frame, "cmdAbout", QString(),
                 QStringLiteral("Otwiera okno z informacjami o programie"), QRect(495, 7, 30, 25));
    cmdZamknij = przycisk(Frame, "cmdZamknij", QStringLiteral("&Zamknij"),
                          QStringLiteral("Zamyka aplikację"), QRect(532, 7, 70, 25));

    connect(cmdDrukuj, &QPushButton::clicked, this, [this] { drukujRaport(this, cboDrukarka); });
    connect(cmdOdczytaj, &QPushButton::clicked, this, &frmRoot::cmdOdczytaj_Click);
    connect(cmdKolvar, &QPushButton::clicked, this, &frmRoot::cmdKolvar_Click);
    connect(cmdAbout, &QPushButton::clicked, this, &frmRoot::cmdAbout_Click);
    connect(cmdZamknij, &QPushButton::clicked, this, &QWidget::close);
    connect(cmdFiltr, &QPushButton::clicked, this, &frmRoot::cmdFiltr_Click);
    connect(cmdFiltr2, &QPushButton::clicked, this, &frmRoot::cmdFiltr_Click);
    connect(txtFiltr, &OrvEditBox::Modify, this, &frmRoot::Filter_modify);
    connect(txtFiltr, &OrvEditBox::OffsetModify, this, &frmRoot::txtFiltr_OffsetModify);
    connect(Lista, &::Lista::pomoc, this, [this] { otworzPomoc(this); });

    // The summary: right of "©", in the same row.
    cmdZestawienie = przycisk(
        Frame, "cmdZestawienie", QStringLiteral("Ze&stawienie"),
        QStringLiteral("Otwiera zestawienie połączeń według wewnętrznych, linii, dni lub miesięcy"),
        QRect(529, 7, 80, 25));
    connect(cmdZestawienie, &QPushButton::clicked, this, &frmRoot::cmdZestawienie_Click);
    pomoc->naZwolnienie(cmdZestawienie);
    cmdZestawienie->installEventFilter(this);

    pomoc->naZwolnienie(this);
    for (QWidget* w : {static_cast<QWidget*>(cboDrukarka), static_cast<QWidget*>(cmdAbout),
                       static_cast<QWidget*>(cmdDrukuj), static_cast<QWidget*>(cmdFiltr2),
                       static_cast<QWidget*>(cmdOdczytaj), static_cast<QWidget*>(cmdKolvar),
                       static_cast<QWidget*>(cmdZamknij)})
        pomoc->naZwolnienie(w);
    pomoc->naNacisniecie(cmdFiltr);
    pomoc->naNacisniecie(Lista->VScroll);
    // The list answers F1 itself, after its typed-key check.
    Lista->removeEventFilter(pomoc);

    // The list's paging keys work from the other controls too; the printer
    // choice keeps its own keys, the filter line its Home and End.
    for (QWidget* w : {static_cast<QWidget*>(txtFiltr), static_cast<QWidget*>(cmdFiltr),
                       static_cast<QWidget*>(cmdDrukuj), static_cast<QWidget*>(cmdOdczytaj),
                       static_cast<QWidget*>(cmdFiltr2), static_cast<QWidget*>(cmdKolvar),
                       static_cast<QWidget*>(cmdAbout), static_cast<QWidget*>(cmdZamknij)})
        w->installEventFilter(this);
    zbudujSumy();
    ustawRozmiarMinimalny();

    // Tab goes as the eye reads the window: left to right, top to bottom.
    const QList<QWidget*> porzadek = {
        txtFiltr,    cmdFiltr,  Lista,     Lista->VScroll, Lista->HScroll, cboDrukarka, cmdDrukuj,
        cmdOdczytaj, cmdFiltr2, cmdKolvar, cmdAbout,       cmdZestawienie, cmdZamknij,  cmdEksport};
    for (qsizetype i = 1; i < porzadek.size(); ++i)
        setTabOrder(porzadek[i - 1], porzadek[i]);
    // The printer changes only where the user is: not by the wheel passing over it.
    cboDrukarka->setFocusPolicy(Qt::StrongFocus);
    cboDrukarka->installEventFilter(this);
}

void frmRoot::zbudujSumy() {
    lblSumy = new QLabel(this);
    lblSumy->setObjectName(QStringLiteral("lblSumy"));
    lblSumy->setGeometry(5, wysokoscProjektu, 520, wysokoscSum);
    cmdEksport = new QToolButton(this);
    cmdEksport->setObjectName(QStringLiteral("cmdEksport"));
    cmdEksport->setText(QStringLiteral("&Eksport"));
    cmdEksport->setToolTip(
        QStringLiteral("Zapisuje zaznaczone pozycje listy połączeń (albo wszystkie) do pliku"));
    cmdEksport->setGeometry(532, wysokoscProjektu + 1, 70, wysokoscSum - 2);
    cmdEksport->setPopupMode(QToolButton::InstantPopup);
    auto* menu = new QMenu(cmdEksport);
    menu->setObjectName(QStringLiteral("mnuEksport"));
    QAction* csv = menu->addAction(QStringLiteral("Plik &CSV (arkusz)..."));
    csv->setObjectName(QStringLiteral("mnuEksportCSV"));
    QAction* pdf = menu->addAction(QStringLiteral("Plik &PDF (strony wydruku)..."));
    pdf->setObjectName(QStringLiteral("mnuEksportPDF"));
    cmdEksport->setMenu(menu);
    connect(csv, &QAction::triggered, this, [this] { eksportujCsv(this); });
    connect(pdf, &QAction::triggered, this, [this] { eksportujPdf(this); });
    pomoc->naZwolnienie(cmdEksport);
    cmdEksport->installEventFilter(this);

    czasSum = new QTimer(this);
    czasSum->setSingleShot(true);
    czasSum->setInterval(0);
    connect(czasSum, &QTimer::timeout, this, &frmRoot::odswiezZaznaczone);
    connect(Lista, &::Lista::zmianaZaznaczen, czasSum, qOverload<>(&QTimer::start));
}

// Along the bottom: the totals from the left, the export under "&Zamknij".
void frmRoot::ulozSumy() {
    const int gora = Frame->y() + Frame->height();
    const int prawa = Frame->x() + cmdZamknij->x() + cmdZamknij->width();
    cmdEksport->move(prawa - cmdEksport->width(), gora + 1);
    lblSumy->setGeometry(5, gora, std::max(0, cmdEksport->x() - 4 - 5), wysokoscSum);
    pokazSumy();
}

// Cut with an ellipsis where the window is too narrow; the tooltip holds it whole.
void frmRoot::pokazSumy() {
    const QString tekst = lblSumy->toolTip();
    lblSumy->setText(
        lblSumy->fontMetrics().elidedText(tekst, Qt::ElideRight, lblSumy->contentsRect().width()));
}

void frmRoot::odswiezSumy() {
    saSumyWyniku = false;
    sumyWyniku = VRL_Totals{};
    if (X.daneWczytane && X.uchwytRaportu != 0) {
        const int32_t linii = Lista->brakLinii() ? 0 : X.liczbaLinii;
        saSumyWyniku = Raport::GetTotals(X.uchwytRaportu, 0, linii, &sumyWyniku) == VRL_OK;
    }
    odswiezZaznaczone();
}

// The marks are handed to the engine as they stand (one byte each), and it
// reads the marked lines' numbers: a few milliseconds for a million lines.
void frmRoot::odswiezZaznaczone() {
    czasSum->stop();
    VRL_Totals zaznaczone{};
    if (saSumyWyniku &&
        Raport::GetMarkedTotals(X.uchwytRaportu, X.zaznaczenia, &zaznaczone) != VRL_OK)
        zaznaczone = VRL_Totals{};
    lblSumy->setToolTip(saSumyWyniku ? tekstSum(sumyWyniku, zaznaczone) : QString());
    pokazSumy();
}

// Every button of the bottom row stays whole and apart, and the list shows a few rows.
void frmRoot::ustawRozmiarMinimalny() {
    int prawa = 0;
    for (QWidget* w : {static_cast<QWidget*>(cboDrukarka), static_cast<QWidget*>(cmdDrukuj),
                       static_cast<QWidget*>(cmdOdczytaj), static_cast<QWidget*>(cmdFiltr2),
                       static_cast<QWidget*>(cmdKolvar), static_cast<QWidget*>(cmdAbout),
                       static_cast<QWidget*>(cmdZestawienie)})
        prawa = std::max(prawa, w->x() + w->width());
    // cmdZamknij stands 5 px inside the frame's right edge, 4 px clear of its neighbour.
    const int szerokoscRamki = prawa + 4 + cmdZamknij->width() + 5;
    const int wiersz = QFontMetrics(txtFiltr->font()).height() + 2;
    setMinimumSize(szerokoscRamki + 8 - ramkaPoziomo, 111 - ramkaPionowo + wysokoscSum +
                                                          2 * Lista->frameWidth() +
                                                          najmniejWierszy * wiersz);
}

void frmRoot::ustawCzcionke(const QFont& czcionka) {
    txtFiltr->setFont(czcionka);
    Lista->ustawCzcionke(czcionka);
    ustawRozmiarMinimalny();
    ulozOkno();
    Lista->odswiezZZakresami();
}

bool frmRoot::Form_Load(const QString& argument) {
    X.nazwaProgramu = QStringLiteral("Vidora");
    frmObrazek obrazek;
    obrazek.show();

    const QString biblioteka = !X.bibliotekaRaportu.isEmpty() ? X.bibliotekaRaportu
                               : X.katalogStartowy.isEmpty()
                                   ? Raport::sciezkaBiblioteki(QString())
                                   : Raport::sciezkaBiblioteki(katalogBazowy());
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
    X.katalogProgramu = kv::joinPath(katalogDanych(), QString());
    X.odczytyWybrane.clear();

    QStringList pominiete;
    const uint8_t archiwum = przegladajArchiwum(X.listaOdczytow, &pominiete);
    pokazPominiete(pominiete);
    if (pokazStatusPliku(archiwum, QString(), QString(), false)) {
        obrazek.hide();
        komunikat(QStringLiteral("Błąd odczytu plików Kolvara."), QMessageBox::Critical);
        zakonczProgram();
        return false;
    }
    const OdczytUstawien ustawienia = wczytajUstawienia();
    zastosujUstawienia(ustawienia.wpisy);
    if (!ustawienia.odczytane)
        komunikat(QStringLiteral("Błąd odczytu pliku konfiguracyjnego."), QMessageBox::Critical);
    // Numbers set to be hidden are never shown whole: an engine that cannot hide them stops here.
    if (Raport::HideDigits(X.uchwytRaportu, X.ustawienia.liczba(KluczINI::Maska)) != VRL_OK) {
        obrazek.hide();
        komunikat(QStringLiteral("Błąd dll."));
        zakonczProgram();
        return false;
    }
    // A refused tariff is told; the readouts then show the exchange's costs.
    if (const QString& taryfa = X.ustawienia.tekst(KluczINI::Taryfa); !taryfa.isEmpty()) {
        obrazek.hide();
        Taryfa::ustaw(taryfa, X.ustawienia.liczba(KluczINI::TaryfaKazde) != 0, nullptr);
    }

    const QPalette paleta = QApplication::palette();
    X.kolorTla = paleta.color(QPalette::Base);
    X.kolorTekstu = paleta.color(QPalette::Text);
    X.kolorTlaZaznaczenia = paleta.color(QPalette::Highlight);
    X.kolorTekstuZaznaczenia = paleta.color(QPalette::HighlightedText);

    if (X.czasPowitania > 0)
        QThread::msleep(static_cast<unsigned long>(X.czasPowitania));
    obrazek.hide();

    Lista->wierszKotwicy = -1;
    Lista->odznaczanie = false;
    Lista->zajety = false;
    X.trybSzybkosci = false;
    X.trybLiniiKomend = false;
    txtFiltr->setHeading(naglowekRaportu());

    if (!argument.isEmpty()) {
        cmdOdczytaj->hide();
        cmdKolvar->hide();
        X.trybLiniiKomend = true;
        X.odczytArgumentu = argument;
        if (Raport::InsertDataBlock(X.uchwytRaportu, argument, 0) != VRL_OK) {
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
    return {cmdDrukuj,      Lista,          txtFiltr,   cmdFiltr,      cmdFiltr2,
            Lista->HScroll, Lista->VScroll, cmdEksport, cmdZestawienie};
}

void frmRoot::Form_Activate() {
    ulozOkno();
    const bool dane = X.daneWczytane;
    for (QWidget* w : kontrolkiDanych())
        w->setEnabled(dane);
    if (!dane) {
        Lista->HScroll->setMaximum(0);
        Lista->VScroll->setMaximum(0);
    }
    // Once loaded, the keys move through the report; before, "Dane" waits for them.
    if (dane && fokusNaListe) {
        fokusNaListe = false;
        Lista->setFocus(Qt::OtherFocusReason);
    } else if (!dane && !focusWidget() && cmdOdczytaj->isVisibleTo(this)) {
        cmdOdczytaj->setFocus(Qt::OtherFocusReason);
    }
}

// The first show and the return from a modal window count as activations also
// where no window manager activates the window.
void frmRoot::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    Form_Activate();
}

// The place is set before the window exists on the screen: only then does a
// window manager take the position as the frame's, as it is saved.
void frmRoot::setVisible(bool widoczne) {
    if (widoczne && !pokazane) {
        pokazane = true;
        pierwszePokazanie();
    }
    QWidget::setVisible(widoczne);
}

namespace {

// What a window manager adds around the window before it says how much: a title
// bar and thin borders.
constexpr QMargins ramkaOkna(4, 30, 4, 4);

// The frame of a window whose frame stands at r's top-left, r's size inside it.
QRect ramkaWokol(const QRect& r) {
    return QRect(r.topLeft(), r.size().grownBy(ramkaOkna));
}

// Whether a person can reach the window: its whole title bar (or 100 px of it)
// on one screen, and at least half of it on the screens.
bool osiagalne(const QRect& ramka, const QList<QRect>& ekrany) {
    const QRect pasek(ramka.topLeft(), QSize(ramka.width(), ramkaOkna.top()));
    bool pasekWidac = false;
    qint64 widac = 0;
    for (const QRect& e : ekrany) {
        const QRect p = e.intersected(pasek);
        pasekWidac = pasekWidac ||
                     (p.height() == pasek.height() && p.width() >= std::min(pasek.width(), 100));
        const QRect w = e.intersected(ramka);
        widac += qint64(w.width()) * w.height();
    }
    return pasekWidac && 2 * widac >= qint64(ramka.width()) * ramka.height();
}

} // namespace

QRect miejsceOkna(const QRect& zapisane, const QList<QRect>& ekrany) {
    const QRect ramka = ramkaWokol(zapisane);
    if (ekrany.isEmpty() || osiagalne(ramka, ekrany))
        return zapisane;
    // The screen that holds most of it, or else the one nearest to its middle.
    const auto pole = [](const QRect& r) {
        return r.isEmpty() ? 0 : qint64(r.width()) * r.height();
    };
    const auto odleglosc = [&](const QRect& e) {
        const QPoint d = e.center() - ramka.center();
        return qint64(d.x()) * d.x() + qint64(d.y()) * d.y();
    };
    QRect najblizszy = ekrany.first();
    for (const QRect& e : ekrany) {
        const qint64 a = pole(e.intersected(ramka)), b = pole(najblizszy.intersected(ramka));
        if (a > b || (a == b && odleglosc(e) < odleglosc(najblizszy)))
            najblizszy = e;
    }
    const QSize rozmiar = ramka.size().boundedTo(najblizszy.size());
    const int x =
        std::clamp(ramka.x(), najblizszy.left(), najblizszy.right() + 1 - rozmiar.width());
    const int y =
        std::clamp(ramka.y(), najblizszy.top(), najblizszy.bottom() + 1 - rozmiar.height());
    return QRect(QPoint(x, y), rozmiar.shrunkBy(ramkaOkna));
}

// Where it stood at the last exit (pulled onto a screen if that is gone); else
// wide enough for a whole report line (as far as the screen allows), centred.
void frmRoot::pierwszePokazanie() {
    QScreen* ekran = screen();
    if (!ekran)
        return;
    if (const QRect zapisane = X.ustawienia.prostokat(KluczINI::Okno); zapisane.isValid()) {
        QList<QRect> ekrany;
        for (QScreen* s : QGuiApplication::screens())
            ekrany << s->availableGeometry();
        const QRect r = miejsceOkna(zapisane, ekrany);
        resize(std::max(r.width(), minimumWidth()), std::max(r.height(), minimumHeight()));
        move(r.topLeft());
        return;
    }
    const QRect obszar = ekran->availableGeometry();
    const QString naglowek = naglowekRaportu();
    qsizetype znaki = naglowek.size();
    while (znaki > 0 && naglowek.at(znaki - 1) == u' ')
        --znaki;
    // The last heading stands over values that may be a little longer than it. The
    // list is 21 px narrower than the window; its text starts inside its frame.
    constexpr int zapasZnakow = 4;
    const int potrzebna =
        int(znaki + zapasZnakow) * txtFiltr->CharWidth() + 2 * Lista->lewaKrawedzTekstu() + 21;
    // The frame is not known before the first show: the window itself is centred.
    const QSize ramka = frameGeometry().size() - size();
    const int szerokosc = std::max(width(), std::min(potrzebna, obszar.width() - ramka.width()));
    const int wysokosc = std::min(height(), obszar.height() - ramka.height());
    resize(std::max(szerokosc, minimumWidth()), std::max(wysokosc, minimumHeight()));
    move(obszar.center() - QPoint(width() + ramka.width(), height() + ramka.height()) / 2);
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
    // Saved once; a failure is told, and the program ends all the same.
    if (filtry && filtry->isVisible())
        pokazStatusPliku(filtry->zapiszFiltry(), QString(), QString(), true);
    // Then the engine, then the configuration file with the print settings.
    zamknijSilnik();
    zachowajUstawienia();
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
                               ? Platforma::domyslnySerwerKolvara(katalogDanych())
                               : X.serwerKolvara;
    // A live process id proves nothing (ids are reused): only a device manager
    // that takes the request is there; otherwise it is gone and is started.
    if (X.zadanieKolvara != 0) {
        if (Platforma::przywolaj(serwer))
            return;
        X.zadanieKolvara = 0;
    }
    // A new process comes up in front by itself.
    X.zadanieKolvara = Platforma::uruchom(program, katalogDanych());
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

void frmRoot::ulozOkno() {
    const int W = width() + ramkaPoziomo;
    const int H = height() + ramkaPionowo;
    QScrollBar* VScroll = Lista->VScroll;
    QScrollBar* HScroll = Lista->HScroll;
    ustawLewo(txtFiltr, 3);
    ustawSzerokosc(txtFiltr, W - 27);
    ustawGore(cmdFiltr, txtFiltr->y());
    ustawLewo(cmdFiltr, txtFiltr->x() + txtFiltr->width() + 2);
    ustawLewo(Lista, 1);
    ustawGore(Lista, txtFiltr->height() + 5);
    ustawSzerokosc(Lista, txtFiltr->width() + 2);
    // The totals line takes its height from the list.
    ustawWysokosc(Lista, H - 111 - wysokoscSum);
    ustawGore(VScroll, txtFiltr->y() - 2 + cmdFiltr->height() + 2);
    ustawLewo(VScroll, Lista->x() + Lista->width() + 1);
    ustawWysokosc(VScroll, Lista->height() + 13);
    ustawGore(HScroll, Lista->y() + Lista->height());
    ustawSzerokosc(HScroll, W - 24);
    ustawGore(Frame, HScroll->y() + HScroll->height());
    ustawSzerokosc(Frame, W - 8);
    if (X.trybLiniiKomend) {
        ustawGore(cmdFiltr2, cmdDrukuj->y());
        ustawGore(cmdAbout, cmdDrukuj->y());
        ustawLewo(cmdFiltr2, cmdDrukuj->x() + cmdDrukuj->width() + 4);
        ustawLewo(cmdAbout, cmdDrukuj->x() + cmdDrukuj->width() + cmdFiltr2->width() + 8);
    }
    ustawGore(cmdZestawienie, cmdAbout->y());
    ustawLewo(cmdZestawienie, cmdAbout->x() + cmdAbout->width() + 4);
    // Frame holds its controls in its own coordinates.
    ustawLewo(cmdZamknij, Frame->width() - cmdZamknij->width() - 5);
    ulozSumy();
    ustawPolozenieKolumn();
}

// Column n of the filter line stands exactly over column n of the list: both
// draw at one pitch, from the same x.
void frmRoot::ustawPolozenieKolumn() {
    txtFiltr->setTextMargin(Lista->x() + Lista->lewaKrawedzTekstu() - txtFiltr->x());
}

void frmRoot::cmdOdczytaj_Click() {
    if (!X.trybLiniiKomend) {
        QStringList pominiete;
        const uint8_t archiwum = przegladajArchiwum(X.listaOdczytow, &pominiete);
        pokazPominiete(pominiete);
        if (pokazStatusPliku(archiwum, QString(), QString(), false)) {
            komunikat(QStringLiteral("Błąd odczytu plików Kolvara."), QMessageBox::Critical);
            zakonczProgram();
            return;
        }
        {
            frmPliki okno(this);
            okno.exec();
        }
        if (!X.daneWczytane) {
            // No readout loaded: no line count and no marks are left over.
            Lista->bezDanych();
            odswiezSumy();
            if (isVisible())
                Form_Activate();
            return;
        }
    }
    const WynikFiltru wynik = filtruj(txtFiltr->Text());
    przyjmijFiltr(wynik);
    pokazStatusRaportu(wynik.status, QString(), QString(), true);
    X.liniePomiaru = X.liczbaLinii;
    if (X.trybSzybkosci)
        setWindowTitle(X.nazwaProgramu + QStringLiteral(" - ") +
                       QStringLiteral(" liczba linii : ") + QString::number(X.liczbaLinii) +
                       QStringLiteral(" Speed ") + QString::number(X.czasFiltru));
    txtFiltr->setEnabled(true);
    txtFiltr->setHeading(naglowekRaportu());
    Lista->poFiltrze();
    odswiezSumy();
    fokusNaListe = true;
    QCoreApplication::processEvents();
    if (isVisible())
        Form_Activate();
}

void frmRoot::Filter_modify() {
    if (!X.daneWczytane)
        return;
    const WynikFiltru wynik = filtruj(txtFiltr->Text());
    przyjmijFiltr(wynik);
    pokazStatusRaportu(wynik.status, QString(), QString(), true);
    Lista->poFiltrze();
    odswiezSumy();
}

// The result the list shows, and the time the speed mode's title tells.
void frmRoot::przyjmijFiltr(const WynikFiltru& wynik) {
    X.liczbaLinii = wynik.liczbaLinii;
    X.czasFiltru = wynik.czasMs;
}

void frmRoot::zastosujDefinicje(const QString& definicja) {
    if (txtFiltr->Text() == definicja)
        Filter_modify();
    else
        txtFiltr->setText(definicja);
}

frmFiltr* frmRoot::oknoFiltrow() {
    if (!filtry) {
        filtry = new frmFiltr(txtFiltr, this);
        filtry->ustawPrzyciskiGlownego(Frame);
        connect(filtry, &frmFiltr::zastosuj, this, &frmRoot::zastosujDefinicje);
    }
    return filtry;
}

void frmRoot::cmdFiltr_Click() {
    frmFiltr* okno = oknoFiltrow();
    const bool widoczne = okno->isVisible();
    const uint8_t wynik = widoczne ? okno->zapiszFiltry() : okno->wczytajFiltry();
    // After an error the window stays as it was, so the list is not lost.
    if (pokazStatusPliku(wynik, QString(), QString(), true))
        return;
    if (widoczne)
        okno->hide();
    else
        okno->show();
}

frmZestawienie* frmRoot::oknoZestawienia() {
    if (!zestawienie) {
        zestawienie = new frmZestawienie(cboDrukarka, this);
        // The report, its totals and marks follow the costs of another tariff.
        zestawienie->poZmianieTaryfy = [this] { Filter_modify(); };
    }
    return zestawienie;
}

// Modal: the filter result stays as summed while the window is open.
void frmRoot::cmdZestawienie_Click() {
    if (!X.daneWczytane || X.drukowanie)
        return;
    oknoZestawienia()->exec();
    Form_Activate();
}

void frmRoot::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    ulozOkno();
    Lista->odswiezZZakresami();
    if (!X.daneWczytane)
        Lista->pokazStrone(0, 0, 0);
}

void frmRoot::txtFiltr_OffsetModify() {
    if (!Lista->zajety)
        Lista->HScroll->setValue(txtFiltr->Offset());
}

// Paging keys of the list from the window's other controls. The filter line
// keeps Home and End for its cursor; with Ctrl they go to the list.
bool frmRoot::eventFilter(QObject* obiekt, QEvent* zdarzenie) {
    if (obiekt == cboDrukarka) {
        if (zdarzenie->type() == QEvent::Wheel && !cboDrukarka->hasFocus()) {
            zdarzenie->ignore();
            return true;
        }
        return QWidget::eventFilter(obiekt, zdarzenie);
    }
    if (zdarzenie->type() == QEvent::KeyPress && Lista->isEnabled()) {
        const auto* klawisz = static_cast<QKeyEvent*>(zdarzenie);
        const int k = klawisz->key();
        const bool strona = k == Qt::Key_PageUp || k == Qt::Key_PageDown;
        const bool kraniec = k == Qt::Key_Home || k == Qt::Key_End;
        const bool ctrl = klawisz->modifiers() & Qt::ControlModifier;
        if (strona || (kraniec && (obiekt != txtFiltr || ctrl)))
            return Lista->klawiszNawigacji(k);
    }
    return QWidget::eventFilter(obiekt, zdarzenie);
}

// The print targets of the printer list: the installed printers, then the
// program's own two.
void frmRoot::wypelnijListeDrukarek() {
    cboDrukarka->blockSignals(true);
    cboDrukarka->clear();
    cboDrukarka->addItems(QPrinterInfo::availablePrinterNames());
    cboDrukarka->addItem(QStringLiteral("Drukuj w trybie tekstowym, bezpośrednio do portu"));
    cboDrukarka->addItem(QStringLiteral("Drukuj do pliku ASCII"));
    cboDrukarka->setCurrentIndex(0);
    cboDrukarka->blockSignals(false);
    connect(cboDrukarka, &QComboBox::currentIndexChanged, this, &frmRoot::cboDrukarka_Click,
            Qt::UniqueConnection);
    cboDrukarka_Click();
}

void frmRoot::cboDrukarka_Click() {
    const int indeks = cboDrukarka->currentIndex();
    // The two entries of the program's own leave the current printer as it was.
    if (indeks < 0 || indeks > cboDrukarka->count() - 3)
        return;
    X.biezacaDrukarka = cboDrukarka->itemText(indeks);
}

// VIDORA.INI's items on the printer list and the port dialog, in the file's order.
void frmRoot::zastosujUstawienia(const QVector<std::pair<KluczINI, QString>>& wpisy) {
    for (const auto& [klucz, wartosc] : wpisy) {
        switch (klucz) {
        case KluczINI::Drukarka:
            if (wartosc.toInt() < cboDrukarka->count())
                cboDrukarka->setCurrentIndex(wartosc.toInt());
            break;
        case KluczINI::Port:
            frmOpcje_Drukarki::okno(this)->wybierzOpcje(wartosc.toInt());
            break;
        case KluczINI::InnyPort:
            frmOpcje_Drukarki::okno(this)->txtLpt->setText(wartosc);
            break;
        default:
            break;
        }
    }
}

// The controls as they are now, and the window as it stands (unmaximised), to
// open there next time: the frame's top-left, the window's size.
void frmRoot::zachowajUstawienia() {
    UstawieniaINI& u = X.ustawienia;
    if (isVisible()) {
        const QPoint ramka = geometry().topLeft() - frameGeometry().topLeft();
        u.ustaw(KluczINI::Okno,
                isMaximized() || isFullScreen()
                    ? QRect(normalGeometry().topLeft() - ramka, normalGeometry().size())
                    : QRect(frameGeometry().topLeft(), size()));
    }
    u.ustaw(KluczINI::Drukarka, std::clamp(cboDrukarka->currentIndex(), 0, 255));
    u.ustaw(KluczINI::Port, X.wyborPortu);
    u.ustaw(KluczINI::InnyPort, frmOpcje_Drukarki::okno(this)->txtLpt->text().trimmed());
    zapiszUstawienia();
}
