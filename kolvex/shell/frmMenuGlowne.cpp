#include "frmMenuGlowne.h"

#include "DiaKoniec.h"
#include "OknoKolvex.h"
#include "basDostawa.h"
#include "basKomunikaty.h"
#include "basKonfiguracjaSave.h"
#include "basLiniaKomend.h"
#include "basOkna.h"
#include "basOperacje.h"
#include "basPolaczenie.h"
#include "basPolecenia.h"
#include "basPomoc.h"
#include "basPrezenter.h"
#include "basPrzegladarka.h"
#include "basUrzadzenie.h"
#include "basZmienne.h"
#include "diaProgressBar.h"
#include "diaPytanie.h"
#include "diaUstawieniaProgramu.h"
#include "frmAbout.h"
#include "kv3.h"
#include "kvinstance.h"
#include "kvlock.h"
#include "kvpaths.h"

#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

#include <cerrno>
#include <cstring>
#include <memory>

namespace {

QPushButton* przycisk(QWidget* rodzic, const char* nazwa, QString tekst, QString podpowiedz) {
    // The buttons of the commands are as the table of commands has them.
    if (const OpisPolecenia* polecenie = poleceniePrzycisku(nazwa)) {
        tekst = QString::fromUtf8(polecenie->napis);
        podpowiedz = QString::fromUtf8(polecenie->podpowiedz);
    }
    QPushButton* p = przyciskKolvex(rodzic, QLatin1String(nazwa), tekst, podpowiedz);
    p->setMinimumWidth(220);
    return p;
}

// Raises the main window when another start of the program asks for it.
void odpowiadajNaProsby(QLocalServer* serwer) {
    QObject::connect(serwer, &QLocalServer::newConnection, serwer, [serwer] {
        while (QLocalSocket* s = serwer->nextPendingConnection()) {
            QObject::connect(s, &QLocalSocket::disconnected, s, &QObject::deleteLater);
            QObject::connect(s, &QLocalSocket::readyRead, s, [s] {
                const QByteArray prosba = s->readAll();
                auto* glowne = oknoJesliJest<frmMenuGlowne>();
                if (prosba.contains(QByteArray(kv::kolvexShowRequest).trimmed()) && glowne &&
                    glowne->isVisible()) {
                    glowne->showNormal();
                    glowne->raise();
                    glowne->activateWindow();
                }
            });
        }
    });
}

// Asks the copy that answers under this name to raise its window; true when one answered.
bool poprosOPokazanie(const QString& nazwa) {
    return kv::askKolvexToShow(nazwa, 1000);
}

std::unique_ptr<kv::FolderLock>& blokada() {
    static std::unique_ptr<kv::FolderLock> b;
    return b;
}

QString katalogBlokady;

} // namespace

BlokadaKatalogu zablokujKatalog(const QString& katalogRoboczy) {
    QString katalog = QFileInfo(katalogRoboczy).canonicalFilePath();
    if (katalog.isEmpty())
        katalog = QDir(katalogRoboczy).absolutePath();
    auto& b = blokada();
    // A second lock of the same file by this process would wait for itself.
    if (b && katalogBlokady == katalog)
        return BlokadaKatalogu::Wzieta;
    b.reset();
    katalogBlokady = katalog;
    b = std::make_unique<kv::FolderLock>(katalog, QStringLiteral("KOLVEX.LCK"));
    switch (b->state()) {
    case kv::FolderLock::State::Held:
        return BlokadaKatalogu::Wzieta;
    case kv::FolderLock::State::Busy:
        b.reset();
        return BlokadaKatalogu::Zajeta;
    case kv::FolderLock::State::Unavailable:
        break;
    }
    const int blad = b->error();
    b.reset();
    // Where this user can make no file, he cannot remove or cut one either:
    // such a copy (MEM, SETUP) harms nobody's readout. A full disk makes no
    // new file either; the lock file of any earlier start would still open.
    bool bezMiejsca = blad == ENOSPC || blad == EROFS;
#ifdef EDQUOT
    bezMiejsca = bezMiejsca || blad == EDQUOT;
#endif
    if (!QFileInfo(katalog).isWritable() || bezMiejsca)
        return BlokadaKatalogu::Brak;
    wypiszBezEkranu(QStringLiteral("Nie można zablokować folderu roboczego: ") +
                    QDir(katalog).filePath(QStringLiteral("KOLVEX.LCK")) + QStringLiteral(": ") +
                    QString::fromLocal8Bit(std::strerror(blad)));
    return BlokadaKatalogu::Zajeta;
}

void drugaKopia(const QString& katalogRoboczy) {
    if (!liniaJestPoleceniem(basZmienne.liniaKomend)) {
        // The first copy comes to the front where it can hear us (the same
        // user and temporary folder); elsewhere this copy only ends.
        poprosOPokazanie(nazwaSerweraInstancji(katalogRoboczy));
        return;
    }
    // A command cannot run beside the other copy (it holds the folder and the
    // port): its caller gets exit status 01 and the reason. The result file
    // belongs to the running copy, whose own outcome it will hold.
    basZmienne.katalogRoboczy = katalogRoboczy;
    basZmienne.trybPolecen = 1;
    kodWyniku = 1;
    wypiszBezEkranu(QStringLiteral("Program kolvex już działa w folderze ") + katalogRoboczy +
                    QStringLiteral("; polecenie nie zostało wykonane."));
}

QString nazwaSerweraInstancji(const QString& katalogRoboczy) {
    return kv::kolvexServerName(katalogRoboczy);
}

bool innaKopiaDziala(const QString& katalogRoboczy) {
    const QString nazwa = nazwaSerweraInstancji(katalogRoboczy);
    // Two copies starting at once must not both take the name.
    QLockFile blokada(QDir(QDir::tempPath()).filePath(nazwa + QStringLiteral(".lock")));
    blokada.tryLock(3000);

    if (poprosOPokazanie(nazwa))
        return true;
    // Nobody answers: a name left by a copy that crashed is taken over.
    QLocalServer::removeServer(nazwa);
    auto* serwer = new QLocalServer;
    serwer->setSocketOptions(QLocalServer::UserAccessOption);
    zarejestrujObiekt(serwer);
    if (serwer->listen(nazwa))
        odpowiadajNaProsby(serwer);
    return false;
}

frmMenuGlowne::frmMenuGlowne() {
    setObjectName(QStringLiteral("frmMenuGlowne"));
    setWindowTitle(QStringLiteral("Kolvar"));
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    dodajPomocF1(this);

    Odczyt = przycisk(this, "Odczyt", QStringLiteral("&Odczyt pamięci"),
                      QStringLiteral("Przeniesienie danych z Kolvara do pliku"));
    Ilosc = przycisk(this, "Ilosc", QStringLiteral("&Ilość wolnej pamięci"),
                     QStringLiteral("Ilość wolnej pamięci Kolvara"));
    Kasowanie = przycisk(this, "Kasowanie", QStringLiteral("K&asowanie pamięci"),
                         QStringLiteral("Kasowanie danych zapisanych w Kolvarze"));
    Przeglad = przycisk(this, "Przeglad", QStringLiteral("&Przegląd danych"),
                        QStringLiteral("Przeglądanie danych zaimportowanych z Kolvara"));
    Ustawienia_t = przycisk(this, "Ustawienia_t", QStringLiteral("Ustawienia &Kolvara"),
                            QStringLiteral("Ustawianie konfiguracji Kolvara"));
    Ustawienia_p = przycisk(this, "Ustawienia_p", QStringLiteral("&Ustawienia programu"),
                            QStringLiteral("Ustawianie konfiguracji programu"));
    O_Programie = przycisk(this, "O_Programie", QStringLiteral("O p&rogramie - © Kolvex"),
                           QStringLiteral("Informacje o programie"));
    Koniec = przycisk(this, "Koniec", QStringLiteral("&Zakończenie programu"),
                      QStringLiteral("Zakończenie działania programu"));
    timStay = new QTimer(this);
    timStay->setObjectName(QStringLiteral("timStay"));
    timStay->setInterval(10000);
    ustawOknoGlowne(this, timStay);

    connect(Odczyt, &QPushButton::clicked, this, &frmMenuGlowne::Odczyt_Click);
    connect(Ilosc, &QPushButton::clicked, this, &frmMenuGlowne::Ilosc_Click);
    connect(Kasowanie, &QPushButton::clicked, this, &frmMenuGlowne::Kasowanie_Click);
    connect(Przeglad, &QPushButton::clicked, this, &frmMenuGlowne::Przeglad_Click);
    connect(Ustawienia_t, &QPushButton::clicked, this, &frmMenuGlowne::Ustawienia_t_Click);
    connect(Ustawienia_p, &QPushButton::clicked, this, &frmMenuGlowne::Ustawienia_p_Click);
    connect(O_Programie, &QPushButton::clicked, this, &frmMenuGlowne::O_Programie_Click);
    connect(Koniec, &QPushButton::clicked, this, &frmMenuGlowne::Koniec_Click);
    podlaczWysylanieUstawien();
    connect(timStay, &QTimer::timeout, this, [] { kv3::Stay(basZmienne.uchwytPolaczenia); });

    auto* obraz = new QLabel(this);
    obraz->setObjectName(QStringLiteral("Picture1"));
    obraz->setPixmap(obrazStylu(style(), QStyle::SP_DriveHDIcon, 64));
    obraz->setAlignment(Qt::AlignCenter);
    auto* przyciski = new QVBoxLayout;
    for (QPushButton* p :
         {Odczyt, Ilosc, Kasowanie, Przeglad, Ustawienia_t, Ustawienia_p, O_Programie, Koniec})
        przyciski->addWidget(p);
    auto* uklad = new QHBoxLayout(this);
    uklad->addWidget(obraz);
    uklad->addLayout(przyciski);
    uklad->setSizeConstraint(QLayout::SetFixedSize);
}

void uruchomPolecenie() {
    const QString katalog = QDir::currentPath();
    if (zablokujKatalog(katalog) == BlokadaKatalogu::Zajeta || innaKopiaDziala(katalog)) {
        drugaKopia(katalog);
        return;
    }
    basZmienne.katalogRoboczy = katalog;
    // A readout that a crash or a power cut cut short is put right first.
    dostawa::odtworz(katalog);
    basZmienne.slowoZmienione = 0;
    basZmienne.naWierzchu = 0;
    basZmienne.programPrzegladarki = QStringLiteral("vidora.exe");
    basZmienne.uchwytPolaczenia = 0;
    wykonajLinieKomend();
}

bool frmMenuGlowne::uruchom() {
    // The working folder names the copy that the previous-instance test looks for.
    const QString katalog = QDir::currentPath();
    // The folder's lock comes first: the socket alone is not seen by a copy
    // under another temporary folder or user. Asking for the window comes
    // after it, so a copy that does not hold the folder never takes the name.
    if (zablokujKatalog(katalog) == BlokadaKatalogu::Zajeta) {
        drugaKopia(katalog);
        return false;
    }
    if (innaKopiaDziala(katalog)) {
        // Already asked to come to the front.
        if (liniaJestPoleceniem(basZmienne.liniaKomend))
            drugaKopia(katalog);
        return false;
    }
    basZmienne.katalogRoboczy = katalog;
    // A readout that a crash or a power cut cut short is put right first; a
    // failure here is reported by the next readout, which tries again.
    dostawa::odtworz(katalog);
    basZmienne.slowoZmienione = 0;
    basZmienne.naWierzchu = 0;
    // A command reads the configuration itself, and stops on a bad one.
    if (!liniaJestPoleceniem(basZmienne.liniaKomend))
        wczytajKonfiguracje();
    basZmienne.programPrzegladarki = QStringLiteral("vidora.exe");
    basZmienne.uchwytPolaczenia = 0;
    auto& glowne = okno<frmMenuGlowne>();
    glowne.timStay->stop();
    if (wykonajLinieKomend())
        return false;
    // Nobody could use the window: end instead of waiting unseen for ever.
    if (basZmienne.bezEkranu) {
        wypiszBezEkranu(QStringLiteral("Brak ekranu: bez polecenia (") + nazwyPolecen() +
                        QStringLiteral(") program nie może pracować."));
        zamknijPolaczenie();
        return false;
    }
    glowne.adjustSize();
    if (const QScreen* ekran = QGuiApplication::primaryScreen())
        glowne.move(ekran->availableGeometry().center() - glowne.rect().center());
    glowne.show();
    glowne.repaint();
    return true;
}

void frmMenuGlowne::wykonajOperacje(void (frmMenuGlowne::*operacja)()) {
    if (operacjaTrwa_)
        return;
    operacjaTrwa_ = true;
    const QList<QPushButton*> przyciski{Odczyt,       Ilosc,        Kasowanie, Przeglad,
                                        Ustawienia_t, Ustawienia_p, Koniec};
    for (QPushButton* p : przyciski)
        p->setEnabled(false);
    (this->*operacja)();
    for (QPushButton* p : przyciski)
        p->setEnabled(true);
    operacjaTrwa_ = false;
    if (zamknijPoOperacji_) {
        zamknijPoOperacji_ = false;
        zamknijPolaczenie();
        zakonczProgram();
    }
}

void frmMenuGlowne::Odczyt_Click() {
    wykonajOperacje(&frmMenuGlowne::odczyt);
}

void frmMenuGlowne::Ilosc_Click() {
    wykonajOperacje(&frmMenuGlowne::ilosc);
}

void frmMenuGlowne::Kasowanie_Click() {
    wykonajOperacje(&frmMenuGlowne::kasowanie);
}

void frmMenuGlowne::Przeglad_Click() {
    wykonajOperacje(&frmMenuGlowne::przeglad);
}

void frmMenuGlowne::Ustawienia_t_Click() {
    wykonajOperacje(&frmMenuGlowne::ustawieniaKolvara);
}

void frmMenuGlowne::Ustawienia_p_Click() {
    wykonajOperacje(&frmMenuGlowne::ustawieniaProgramu);
}

void frmMenuGlowne::odczyt() {
    // The database gets the archive once the readout has been delivered.
    if (wczytajKonfiguracje() && odczytajPamiec() == Skutek::Dobrze)
        wyslijDoBazy();
}

void frmMenuGlowne::ilosc() {
    if (!wczytajKonfiguracje())
        return;
    pokazCzekaj(QStringLiteral("Nawiązywanie połączenia."));
    const bool sprawdzona = sprawdzWolnaPamiec();
    ukryjCzekaj();
    if (sprawdzona && basZmienne.wersjaUrzadzenia != 0)
        pokazWolnaPamiec();
}

void frmMenuGlowne::kasowanie() {
    skasujPamiec();
}

void frmMenuGlowne::przeglad() {
    if (!wczytajKonfiguracje())
        return;
    // Names match without regard to letter case, as on the original system.
    basZmienne.plikDocelowy = kv::resolveName(katalogRoboczy(), basZmienne.plikDocelowy.trimmed());
    uruchomPrzegladarke();
}

void frmMenuGlowne::ustawieniaKolvara() {
    if (!wczytajKonfiguracje())
        return;
    pokazCzekaj(QStringLiteral("Nawiązywanie połączenia."));
    const bool odczytane = odczytajUstawienia();
    basZmienne.zapamietaneSlowo = basZmienne.dlugoscSlowa;
    ukryjCzekaj();
    if (odczytane)
        pokazUstawieniaKolvara();
}

void frmMenuGlowne::ustawieniaProgramu() {
    if (!wczytajKonfiguracje())
        return;
    okno<diaUstawieniaProgramu>().pokazModalnie();
}

void frmMenuGlowne::O_Programie_Click() {
    auto& about = okno<frmAbout>();
    about.pokazNiemodalnie();
    basZmienne.wersjaBiblioteki = kv3::Get(0, 32);
    about.lblVersion->setText(frmAbout::tekstWersji(basZmienne.wersjaBiblioteki));
}

void frmMenuGlowne::Koniec_Click() {
    wykonajOperacje(&frmMenuGlowne::koniec);
}

void frmMenuGlowne::koniec() {
    okno<DiaKoniec>().pokazModalnie();
}

void frmMenuGlowne::closeEvent(QCloseEvent* e) {
    // Any close but the Koniec button ends the program without asking.
    e->ignore();
    if (operacjaTrwa_) {
        // Not under a running operation: it ends first (a readout is offered
        // its cancel question), then the program.
        zamknijPoOperacji_ = true;
        if (auto* postep = oknoJesliJest<diaProgressBar>(); postep && postep->isVisible())
            postep->cmdPrzerwij->click();
        return;
    }
    zamknijPolaczenie();
    zakonczProgram();
}

void frmMenuGlowne::changeEvent(QEvent* e) {
    QWidget::changeEvent(e);
    if (e->type() != QEvent::WindowStateChange || !basZmienne.postepWidoczny)
        return;
    auto& postep = okno<diaProgressBar>();
    if (isMinimized())
        postep.hide();
    else
        postep.show();
}

bool frmMenuGlowne::event(QEvent* e) {
    if (e->type() == QEvent::WindowActivate)
        naprzodDialogi();
    return QWidget::event(e);
}

void frmMenuGlowne::keyPressEvent(QKeyEvent* e) {
    // Koniec is the window's cancel button.
    if (e->key() == Qt::Key_Escape && e->modifiers() == Qt::NoModifier) {
        Koniec->click();
        return;
    }
    QWidget::keyPressEvent(e);
}

void frmMenuGlowne::mousePressEvent(QMouseEvent* e) {
    naprzodDialogi();
    QWidget::mousePressEvent(e);
}

void frmMenuGlowne::naprzodDialogi() {
    if (auto* postep = oknoJesliJest<diaProgressBar>(); postep && postep->isVisible())
        postep->raise();
    if (auto* pytanie = oknoJesliJest<diaPytanie>(); pytanie && pytanie->isVisible())
        pytanie->raise();
}
