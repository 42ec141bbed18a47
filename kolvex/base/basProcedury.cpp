#include "basProcedury.h"

#include "basUtrwalanie.h"
#include "basZmienne.h"
#include "diaBlad.h"
#include "diaCzekaj.h"
#include "diaInformacja.h"
#include "diaProgressBar.h"
#include "kolvex.h"
#include "kv3.h"
#include "kvfile.h"
#include "kvinstance.h"
#include "kvpaths.h"
#include "kvtext.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QProgressBar>
#include <QStandardPaths>
#include <QTimer>
#include <QUrl>
#include <cstdio>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

struct Status {
    uint8_t status;
    const char* komunikat;
    int kod; // -1: kodWyniku unchanged
};

// The one status table of the device manager.
constexpr Status tabelaStatusow[] = {
    {KV3_ERR_PARAM, "Błąd parametrów.", -1},
    {KV3_ERR_PORT, "Błąd dostępu do COM'a.", 1},
    {KV3_ERR_NOANSWER, "Kolvar nie odpowiada.", 2},
    {KV3_ERR_ANSWER, "Błędna odpowiedz z Kolvara.", 6},
    {KV3_ERR_ERASE, "Błąd kasowania pamięci bufora!", 5},
    {KV3_ERR_BUSY, "Biblioteka zajęta.", -1},
    {KV3_ERR_NOTREADY, "Biblioteka nie gotowa do użycia.", -1},
    {ST_BRAK_PLIKU, "Brak pliku do przeglądania.", -1},
    {ST_BRAK_BIBLIOTEKI, "Brak wymaganej biblioteki - KOLVEX.DLL.", 7},
    {ST_POLACZENIE_PRZERWANE, "Połączenie przerwane", -1},
    {ST_PROGRAM_PRZERWANY, "Program przerwany", 3},
    {ST_BLAD_PARAMETROW, "Błąd parametrów", 6},
    {ST_NAZWA_PLIKU, "", -1},
    {ST_ZLA_WERSJA, "Nieprawidłowa wersja biblioteki KOLVEX.DLL", 7},
    {ST_OTWARCIE_PLIKU, "Błąd otwarcia pliku", -1},
    {ST_KOPIA, "Błąd podczas tworzenia kopii", -1},
    // A readout whose files failed ends in 04, whichever file it was.
    {ST_ZAPIS_PLIKU, "Błąd podczas zapisu do pliku!", 4},
    {ST_ZAPIS_KONFIGURACJI, "Błąd zapisu konfiguracji", -1},
    {ST_PLIK_TYMCZASOWY, "Błąd otwarcia pliku tymczasowego!", 4},
    {ST_KATALOG_KOPII, "Błąd tworzenia katalogu na kopie danych!", -1},
    {ST_PRZEGLADARKA, "Nierozpoznana przeglądarka!", -1},
    {ST_KOLVAR_PUSTY, "Kolvar pusty!", -1},
    // The device stays unerased: the readout cannot be undone in the target.
    {ST_CEL_ZMIENIONY, "Plik docelowy zmieniony po przerwanym odczycie!", 4},
};

QList<QPointer<QObject>>& obiekty() {
    static QList<QPointer<QObject>> lista;
    return lista;
}

QPointer<QWidget> oknoGlowne;
QPointer<QTimer> timerPodtrzymania;

class PomocF1 : public QObject {
public:
    explicit PomocF1(bool otwiera) : otwiera_(otwiera) {}

protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::KeyRelease && static_cast<QKeyEvent*>(e)->key() == Qt::Key_F1) {
            if (otwiera_)
                otworzPomoc();
            return true;
        }
        return QObject::eventFilter(o, e);
    }

private:
    bool otwiera_;
};

PomocF1* filtrPomocy(bool otwiera) {
    static QPointer<PomocF1> tak, nie;
    QPointer<PomocF1>& f = otwiera ? tak : nie;
    if (!f) {
        f = new PomocF1(otwiera);
        zarejestrujObiekt(f);
    }
    return f;
}

} // namespace

QString komunikatStatusu(uint8_t status, int* kod) {
    for (const Status& s : tabelaStatusow) {
        if (s.status == status) {
            if (kod)
                *kod = s.kod;
            return QString::fromUtf8(s.komunikat);
        }
    }
    if (kod)
        *kod = 8;
    return QStringLiteral("Nierozpoznany błąd nr: ") + QString::number(status);
}

QString urzadzeniePortu(int n) {
    const QString zmienna = qEnvironmentVariable(("KV3_PORT" + QByteArray::number(n)).constData());
    if (!zmienna.isEmpty())
        return zmienna;
    const QString plik =
        kv::resolveName(basZmienne.katalogRoboczy.trimmed(), QStringLiteral("KV3PORTS.INI"));
    QByteArray tresc;
    // Only a plain file: a FIFO in its place must not block the dialog.
    if (kv::readRegularFile(plik, tresc, 1 << 20).ok()) {
        const QStringList linie = kv::splitLines(kv::fromAnsi(tresc));
        const QString klucz = QStringLiteral("COM") + QString::number(n);
        for (const QString& linia : std::as_const(linie)) {
            const qsizetype rowna = linia.indexOf(u'=');
            if (rowna > 0 && linia.left(rowna).trimmed().compare(klucz, Qt::CaseInsensitive) == 0 &&
                !linia.mid(rowna + 1).trimmed().isEmpty())
                return linia.mid(rowna + 1).trimmed();
        }
    }
#ifdef Q_OS_WIN
    return QStringLiteral("\\\\.\\COM") + QString::number(n);
#else
    return QStringLiteral("/dev/ttyS") + QString::number(n - 1);
#endif
}

namespace {

// A port that exists but that the user may not open: on Linux the user is
// usually not yet in the group that owns the serial ports (dialout).
QString wskazowkaPortu() {
#ifdef Q_OS_UNIX
    const QString urzadzenie = urzadzeniePortu(basZmienne.numerPortu);
    if (!urzadzenie.startsWith(u'/'))
        return {};
    const QByteArray nazwa = QFile::encodeName(urzadzenie);
    struct stat st {};
    if (::stat(nazwa.constData(), &st) != 0 || ::access(nazwa.constData(), R_OK | W_OK) == 0 ||
        errno != EACCES)
        return {};
    const group* g = ::getgrgid(st.st_gid);
    const QString grupa = g ? QString::fromLocal8Bit(g->gr_name) : QStringLiteral("dialout");
    return QStringLiteral(" Brak uprawnień do portu %1: dodaj użytkownika do grupy %2 "
                          "(sudo adduser $USER %2) i zaloguj się ponownie.")
        .arg(urzadzenie, grupa);
#else
    return {};
#endif
}

} // namespace

void zglosWynik(uint8_t status, const QString& tekst) {
    if (status == 0)
        return;
    int kod = -1;
    const QString komunikat = komunikatStatusu(status, &kod);
    if (kod >= 0)
        basZmienne.kodWyniku = static_cast<uint8_t>(kod);
    odswiezOknoGlowne();
    ukryjPostep();
    auto& blad = okno<diaBlad>();
    blad.lblRodzajBledu->setText(tekst + QStringLiteral(". ") + komunikat +
                                 (status == KV3_ERR_PORT ? wskazowkaPortu() : QString()));
    blad.pokazModalnie();
    basZmienne.bladOperacji = 1;
    basZmienne.bladKroku = 1;
}

bool sprawdzBiblioteke(const QString& tekst) {
    const uint8_t stan = kv3::stanBiblioteki();
    if (stan == 0)
        return true;
    basZmienne.wynikBiblioteki = stan;
    zglosWynik(stan, tekst);
    return false;
}

void pokazCzekaj(const QString& tekst) {
    auto& czekaj = okno<diaCzekaj>();
    czekaj.lblCzekaj->setText(tekst);
    czekaj.pokazNiemodalnie();
    // The call after this may block for seconds: let the window be mapped and
    // painted first (no user input is taken here).
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    czekaj.repaint();
}

void ukryjCzekaj() {
    if (auto* czekaj = oknoJesliJest<diaCzekaj>())
        czekaj->hide();
    odswiezOknoGlowne();
}

void pokazInformacje(const QString& tekst) {
    auto& info = okno<diaInformacja>();
    info.lblTrescInformacji->setText(tekst);
    info.pokazModalnie();
}

void pokazPostep(const QString& tekst) {
    basZmienne.postepWidoczny = 1;
    auto& postep = okno<diaProgressBar>();
    postep.lblProgressBar->setText(tekst);
    postep.ProgressBar->setValue(0);
    postep.lblBajty->clear();
    postep.pokazNiemodalnie();
}

void ukryjPostep() {
    if (auto* postep = oknoJesliJest<diaProgressBar>()) {
        postep->ProgressBar->setValue(100);
        postep->hide();
    }
    basZmienne.postepWidoczny = 0;
}

void ustawOknoGlowne(QWidget* okno, QTimer* timStay) {
    oknoGlowne = okno;
    timerPodtrzymania = timStay;
}

void ustawTimStay(bool wlacz) {
    if (!timerPodtrzymania)
        return;
    if (!wlacz)
        timerPodtrzymania->stop();
    else if (!timerPodtrzymania->isActive())
        timerPodtrzymania->start();
}

void odswiezOknoGlowne() {
    if (oknoGlowne)
        oknoGlowne->repaint();
}

int ustawNaWierzchu(QWidget* okno, bool tak) {
    const bool widoczne = okno->isVisible();
    okno->setWindowFlag(Qt::WindowStaysOnTopHint, tak);
    // Changing the flags hides a window; put it back where it was.
    if (widoczne)
        okno->show();
    return tak ? 1 : 0;
}

QString liniaWyniku(uint8_t kod) {
    static const char* const linie[] = {
        "00 - operacja zakończona poprawnie",
        "01 - błąd \"COM\"",
        "02 - Kolvar nie odpowiada",
        "03 - operacja anulowana przez użytkownika",
        "04 - błąd przenoszenia danych",
        "05 - błąd kasowania pamięci",
        "06 - błąd parametrów",
        "07 - błąd biblioteki kolvex.dll",
        "08 - błąd wewnętrzny",
    };
    return QString::fromUtf8(linie[kod <= 8 ? kod : 8]);
}

bool zapiszWynik(uint8_t kod) {
    const QString sciezka =
        kv::resolveName(basZmienne.katalogRoboczy.trimmed(), QStringLiteral("kolvex.rsl"));
    // Written beside and renamed, on the disk before this answers: a crash or
    // a power cut must not bring back an older result or leave an empty file.
    const kv::FileResult wynik =
        kv::writeFileAtomically(sciezka, kv::toAnsi(liniaWyniku(kod)) + "\r\n");
    if (wynik.ok())
        return true;
    // An older result would speak for this run: it goes (removing needs no room).
    const bool stary = QFileInfo(sciezka).isFile() && QFile::remove(sciezka);
    wypiszBezEkranu(QStringLiteral("Nie można zapisać pliku wyniku ") + sciezka +
                    QStringLiteral(" (") + liniaWyniku(kod) + QStringLiteral("): ") + wynik.text() +
                    (stary ? QStringLiteral("; poprzedni wynik usunięty.") : QString()));
    return false;
}

void zamknijPolaczenie() {
    basZmienne.wynikBiblioteki = kv3::Disconnect(basZmienne.uchwytPolaczenia);
    basZmienne.wynikBiblioteki = kv3::Close(basZmienne.uchwytPolaczenia);
}

QString znajdzProgram(const QString& nazwa) {
    if (nazwa.contains(u'/') || nazwa.contains(u'\\')) {
        // The configuration holds the path in upper case: match it without regard to case.
        const QFileInfo fi(kv::resolvePath(katalogProgramu(), nazwa));
        return fi.isFile() && fi.isExecutable() ? fi.absoluteFilePath() : QString();
    }
    // The program folder first, as the system's program search does; names
    // match without regard to letter case, and ".exe" is optional off Windows.
    QStringList kandydaci{nazwa};
#ifndef Q_OS_WIN
    if (nazwa.endsWith(QStringLiteral(".exe"), Qt::CaseInsensitive))
        kandydaci << nazwa.chopped(4);
#endif
    for (const QString& k : kandydaci) {
        const QFileInfo fi(kv::resolveName(katalogProgramu(), k));
        if (fi.isFile() && fi.isExecutable())
            return fi.absoluteFilePath();
    }
    for (const QString& k : kandydaci) {
        const QString wSciezce = QStandardPaths::findExecutable(k);
        if (!wSciezce.isEmpty())
            return wSciezce;
    }
    return {};
}

bool naszaPrzegladarka(const QString& sciezka) {
    QString nazwa = QFileInfo(sciezka).fileName();
    if (nazwa.endsWith(QStringLiteral(".exe"), Qt::CaseInsensitive))
        nazwa.chop(4);
    return nazwa.compare(QStringLiteral("vidora"), Qt::CaseInsensitive) == 0;
}

void uruchomPrzegladarke() {
    basZmienne.programPrzegladarki = basZmienne.przegladarka;
    const QString program = basZmienne.programPrzegladarki.trimmed();
    if (program.isEmpty() || program.compare(QStringLiteral("*.exe"), Qt::CaseInsensitive) == 0)
        basZmienne.programPrzegladarki = QStringLiteral("vidora.exe");

    // Only a file that lies directly in the working folder is browsed.
    const QString cel = basZmienne.plikDocelowy.trimmed();
    const QFileInfo plik(cel);
    const QString katalog = basZmienne.katalogRoboczy.trimmed();
    const bool jest = !cel.isEmpty() && plik.isFile() &&
                      QFileInfo(plik.absolutePath()) == QFileInfo(katalog) &&
                      cel.compare(kv::joinPath(katalog, plik.fileName()), Qt::CaseInsensitive) == 0;
    if (!jest) {
        zglosWynik(ST_BRAK_PLIKU, QStringLiteral("Błąd podczas otwierania pliku"));
        return;
    }
    // A real process with the path as its one argument: no shell, so spaces stay.
    const QString sciezkaProgramu = znajdzProgram(basZmienne.programPrzegladarki.trimmed());
    qint64 pid = 0;
    bool uruchomiony =
        !sciezkaProgramu.isEmpty() &&
        QProcess::startDetached(sciezkaProgramu, {plik.absoluteFilePath()}, katalog, &pid);
    // Only our own viewer can be asked for its window; any other program counts as
    // started once it runs.
    basZmienne.pidPrzegladarki = uruchomiony ? pid : 0;
    if (uruchomiony && naszaPrzegladarka(sciezkaProgramu))
        uruchomiony = kv::askToShow(pid, basZmienne.czasNaOknoPrzegladarki);
    if (!uruchomiony)
        zglosWynik(ST_PRZEGLADARKA, QStringLiteral("Błąd podczas otwierania pliku"));
}

void otworzPomoc() {
    const QString strona = stronaPomocy();
    if (QFileInfo(strona).isFile() && QDesktopServices::openUrl(QUrl::fromLocalFile(strona)))
        return;
    // Said without a modal dialog: F1 may come while a readout runs.
    const QString tekst = QStringLiteral("Nie można otworzyć strony pomocy ") +
                          QDir::toNativeSeparators(strona) + u'.';
    if (basZmienne.bezEkranu) {
        wypiszBezEkranu(tekst);
        return;
    }
    auto* komunikat =
        new QMessageBox(QMessageBox::Information, QStringLiteral("Pomoc"), tekst, QMessageBox::Ok);
    komunikat->setObjectName(QStringLiteral("brakPomocy"));
    komunikat->setAttribute(Qt::WA_DeleteOnClose);
    komunikat->setModal(false);
    komunikat->show();
}

void dodajPomocF1(QWidget* w) {
    w->installEventFilter(filtrPomocy(true));
}

void bezPomocyF1(QWidget* w) {
    w->installEventFilter(filtrPomocy(false));
}

void wypiszBezEkranu(const QString& tekst) {
    std::fputs(tekst.toLocal8Bit().constData(), stderr);
    std::fputc('\n', stderr);
    std::fflush(stderr);
}

void zarejestrujObiekt(QObject* o) {
    obiekty().append(o);
}

void usunOkna() {
    auto& lista = obiekty();
    // Newest first: later windows may refer to earlier ones.
    while (!lista.isEmpty()) {
        QPointer<QObject> o = lista.takeLast();
        delete o.data();
    }
}

namespace {
bool petlaProgramu = false;
}

int uruchomPetleProgramu() {
    petlaProgramu = true;
    const int kod = QApplication::exec();
    petlaProgramu = false;
    return kod;
}

void zakonczProgram() {
    for (QWidget* w : QApplication::topLevelWidgets())
        w->hide();
    // Only the program's own loop ends; leaving it also ends any dialog's loop.
    if (petlaProgramu)
        QCoreApplication::exit(0);
}
