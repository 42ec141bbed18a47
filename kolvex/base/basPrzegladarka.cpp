#include "basPrzegladarka.h"

#include "basPrezenter.h"
#include "basStatusy.h"
#include "basZmienne.h"
#include "kvinstance.h"
#include "kvpaths.h"

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

bool naszaPrzegladarka(const QString& sciezka) {
    QString nazwa = QFileInfo(sciezka).fileName();
    if (nazwa.endsWith(QStringLiteral(".exe"), Qt::CaseInsensitive))
        nazwa.chop(4);
    return nazwa.compare(QStringLiteral("vidora"), Qt::CaseInsensitive) == 0;
}

bool uruchomPrzegladarke() {
    basZmienne.programPrzegladarki = basZmienne.przegladarka;
    const QString program = basZmienne.programPrzegladarki.trimmed();
    if (program.isEmpty() || program.compare(QStringLiteral("*.exe"), Qt::CaseInsensitive) == 0)
        basZmienne.programPrzegladarki = QStringLiteral("vidora.exe");

    // Only a file that lies directly in the working folder is browsed.
    const QString cel = basZmienne.plikDocelowy.trimmed();
    const QFileInfo plik(cel);
    const QString katalog = katalogRoboczy();
    const bool jest = !cel.isEmpty() && plik.isFile() &&
                      QFileInfo(plik.absolutePath()) == QFileInfo(katalog) &&
                      cel.compare(kv::joinPath(katalog, plik.fileName()), Qt::CaseInsensitive) == 0;
    if (!jest) {
        zglosWynik(ST_BRAK_PLIKU, QStringLiteral("Błąd podczas otwierania pliku"));
        return false;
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
    return uruchomiony;
}
