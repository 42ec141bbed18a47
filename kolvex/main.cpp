#include "basKonsola.h"
#include "basLiniaKomend.h"
#include "basOkna.h"
#include "basPlikWyniku.h"
#include "basPolecenia.h"
#include "basPrezenter.h"
#include "basZmienne.h"
#include "frmMenuGlowne.h"
#include "kvfolder.h"
#include "kvtranslations.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QLoggingCategory>
#include <QStringList>
#include <cstdio>

#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
#include <cerrno>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace {

#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
// Qt ends the whole process when the display it is given cannot be opened (a
// dead X server or Wayland socket, a platform that does not exist). A command
// must not end that way: the display is tried in a child process first.
bool ekranSieOtwiera(int argc, char** argv) {
    const pid_t dziecko = ::fork();
    if (dziecko < 0)
        return true;
    if (dziecko == 0) {
        // Its complaints would only repeat what the parent says.
        const int nic = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (nic >= 0) {
            ::dup2(nic, STDOUT_FILENO);
            ::dup2(nic, STDERR_FILENO);
        }
        QGuiApplication proba(argc, argv);
        ::_exit(0);
    }
    // A display on a host that does not answer could keep it for minutes.
    for (int i = 0; i < 200; ++i) {
        int stan = 0;
        const pid_t w = ::waitpid(dziecko, &stan, WNOHANG);
        if (w == dziecko)
            return WIFEXITED(stan) && WEXITSTATUS(stan) == 0;
        if (w < 0 && errno != EINTR)
            return false;
        ::usleep(50000);
    }
    ::kill(dziecko, SIGKILL);
    ::waitpid(dziecko, nullptr, 0);
    return false;
}

void bezEkranu() {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    basZmienne.bezEkranu = 1;
    // The platform's remarks on windows nobody sees only clutter the log of a night run.
    QLoggingCategory::setFilterRules(QStringLiteral("default.warning=false"));
}
#endif

} // namespace

int main(int argc, char** argv) {
    QStringList argumenty;
    for (int i = 1; i < argc; ++i)
        argumenty << QString::fromLocal8Bit(argv[i]);
    bool bezKatalogu = false;
    const QString wybrany = kv::takeFolderOption(argumenty, &bezKatalogu);
    basZmienne.liniaKomend = argumenty.join(u' ');
    if (liniaPomocy(basZmienne.liniaKomend)) {
        std::fputs(pomocPolecen().toLocal8Bit().constData(), stdout);
        return 0;
    }
    const bool polecenie = liniaJestPoleceniem(basZmienne.liniaKomend);

    // The working folder: the current one in a portable install (whether or
    // not its program folder is writable), the user's data folder when
    // installed from the package, or the one chosen. No result file can be
    // written without it, so a failure is said and ends with the code of a
    // parameter error.
    const kv::WorkingFolder roboczy = kv::chooseWorkingFolder(wybrany, QDir::currentPath(), true);
    if (bezKatalogu || !roboczy.ok() || !QDir::setCurrent(roboczy.path)) {
        const QString powod = bezKatalogu    ? QStringLiteral("--folder wymaga katalogu")
                              : roboczy.ok() ? roboczy.path + QStringLiteral(": brak dostępu")
                                             : roboczy.error;
        std::fprintf(stderr, "kolvex: %s\n", powod.toLocal8Bit().constData());
        return 6;
    }

    // The working folder is taken before anything can read or change it, and
    // a command's 08 is on the disk before anything can end the process.
    const QString katalog = QDir::currentPath();
    const BlokadaKatalogu blokada = zablokujKatalog(katalog);
    if (polecenie) {
        basZmienne.katalogRoboczy = katalog;
        basZmienne.trybPolecen = 1;
        if (blokada == BlokadaKatalogu::Zajeta) {
            drugaKopia(katalog);
            return kodWyniku;
        }
        zapiszWynik(8);
        przechwycSygnaly();
    }

    // Unattended runs (cron, a timer) have no display: no dialog may wait for a person.
    const QByteArray platformaZadana = qgetenv("QT_QPA_PLATFORM");
    bool brakEkranu = platformaZadana == "offscreen" || platformaZadana == "minimal";
#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") &&
        platformaZadana.isEmpty()) {
        brakEkranu = true;
    } else if (polecenie && !brakEkranu && !polecenieBezOkien(basZmienne.liniaKomend, false) &&
               !ekranSieOtwiera(argc, argv)) {
        wypiszBezEkranu(QStringLiteral("Nie można otworzyć ekranu: polecenie zostanie wykonane "
                                       "bez niego."));
        brakEkranu = true;
    }
#endif
    // A command with -O, or with no display to show a window on, needs no
    // window at all: no platform plugin, no font, nothing that can hang.
    if (polecenieBezOkien(basZmienne.liniaKomend, brakEkranu)) {
        QCoreApplication app(argc, argv);
        basZmienne.bezEkranu = 1;
        PrezenterKonsoli konsola;
        ustawPrezenter(&konsola);
        obsluzSygnaly();
        uruchomPolecenie();
        ustawPrezenter(nullptr);
        usunOkna();
        return kodWyniku <= 8 ? kodWyniku : 8;
    }
#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
    if (brakEkranu && platformaZadana.isEmpty())
        bezEkranu();
#endif
    QApplication app(argc, argv);
    kv::installQtTranslations();
    // A caller may have chosen a platform without a screen itself
    // (QT_QPA_PLATFORM=offscreen): nobody could answer a dialog there either.
    const QString platforma = QGuiApplication::platformName();
    if (platforma == u"offscreen" || platforma == u"minimal") {
        basZmienne.bezEkranu = 1;
        QLoggingCategory::setFilterRules(QStringLiteral("default.warning=false"));
    }
    if (polecenie)
        obsluzSygnaly();
    // The program ends only where it says so, never because a dialog was the last window.
    app.setQuitOnLastWindowClosed(false);
    int kod = frmMenuGlowne::uruchom() ? uruchomPetleProgramu() : 0;
    // A command's outcome is also the exit status (0-8), for cron, systemd and scripts.
    if (basZmienne.trybPolecen)
        kod = kodWyniku <= 8 ? kodWyniku : 8;
    usunOkna();
    return kod;
}
