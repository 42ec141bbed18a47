#include "Archiwum.h"
#include "Raport.h"
#include "XZmienne.h"
#include "frmRoot.h"
#include "kvfolder.h"
#include "kvinstance.h"
#include "kvpaths.h"
#include "kvtranslations.h"

#include <QApplication>
#include <QFile>
#include <QStringList>
#include <cstdio>
#include <optional>

namespace {

// --list: the readouts the viewer offers, oldest first, one "label<TAB>path"
// a line, for scripts and for checking an installation without a screen. A day
// folder that cannot be read is named on stderr and fails the listing: a
// script must not take a list without it for the whole.
int wypiszOdczyty() {
    if (!Raport::zaladuj(Raport::sciezkaBiblioteki(QString()))) {
        std::fputs("Błąd dll.\n", stderr);
        return 1;
    }
    X.katalogProgramu = kv::joinPath(katalogDanych(), QString());
    QVector<Odczyt> lista;
    QStringList pominiete;
    przegladajArchiwum(lista, &pominiete);
    for (const Odczyt& o : lista) {
        if (o.sciezka.isEmpty())
            continue;
        std::printf("%s\t%s\n", o.opis.toUtf8().constData(),
                    QFile::encodeName(o.sciezka).constData());
    }
    for (const QString& katalog : pominiete)
        std::fprintf(stderr, "vidora: Brak dostępu do katalogu %s.\n",
                     QFile::encodeName(katalog).constData());
    return std::fflush(stdout) == 0 && pominiete.isEmpty() ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    // Commands that open no window run on a core application: no display and no
    // platform plugin are needed, as for the device manager's commands.
    std::optional<QCoreApplication> rdzen(std::in_place, argc, argv);
    QStringList argumenty = QCoreApplication::arguments().mid(1);
    bool bezKatalogu = false;
    const QString katalog = kv::takeFolderOption(argumenty, &bezKatalogu);
    if (bezKatalogu) {
        std::fputs("vidora: --folder wymaga katalogu\n", stderr);
        return 2;
    }
    const kv::WorkingFolder roboczy = kv::chooseWorkingFolder(katalog, katalogBazowy());
    if (!roboczy.ok()) {
        std::fprintf(stderr, "vidora: %s\n", roboczy.error.toLocal8Bit().constData());
        return 2;
    }
    X.katalogRoboczy = roboczy.path;
    if (argumenty == QStringList{QStringLiteral("--list")})
        return wypiszOdczyty();
    // The whole rest of the command line is one path, blanks included.
    const QString plik = argumenty.join(u' ');
    rdzen.reset();
    QApplication app(argc, argv);
    kv::installQtTranslations();
    frmRoot okno;
    // The device manager that started us asks for our window; it counts as found
    // once it is on screen.
    kv::answerShowRequests(&okno, [&okno] {
        if (!okno.isVisible())
            return false;
        if (okno.isMinimized())
            okno.showNormal();
        okno.raise();
        okno.activateWindow();
        return true;
    });
    if (!okno.Form_Load(plik))
        return 0;
    okno.show();
    return app.exec();
}
