#include "basWysylka.h"

#include "basSzukanie.h"
#include "basZmienne.h"
#include "kvfile.h"
#include "kvpaths.h"
#include "kvtext.h"

#include <QDateTime>
#include <QEventLoop>
#include <QProcess>
#include <QTimer>

namespace {

// The log keeps its last lines only.
constexpr qsizetype najwiecejDziennika = 64 * 1024;
// Of kolvar-sync's own words, the log keeps the end.
constexpr qsizetype najwiecejWyjscia = 4096;

void dopiszDoDziennika(const QStringList& linie) {
    const QString sciezka = kv::resolveName(katalogRoboczy(), QStringLiteral("KOLVSYNC.LOG"));
    QByteArray tresc;
    // Only a plain file is read (a FIFO would block); anything else is replaced.
    if (!kv::readRegularFile(sciezka, tresc, 4 * najwiecejDziennika).ok())
        tresc.clear();
    for (const QString& linia : linie)
        tresc += kv::toAnsi(linia) + "\r\n";
    if (tresc.size() > najwiecejDziennika) {
        const qsizetype od = tresc.indexOf("\r\n", tresc.size() - najwiecejDziennika);
        tresc = od < 0 ? QByteArray() : tresc.mid(od + 2);
    }
    const kv::FileResult wynik = kv::writeFileAtomically(sciezka, tresc);
    if (!wynik.ok())
        wypiszBezEkranu(QStringLiteral("Nie można zapisać pliku ") + sciezka +
                        QStringLiteral(": ") + wynik.text());
}

} // namespace

Wysylka wyslijDoBazy(const Ustawienia& u, Postep& postep, Decyzje& decyzje, QString* tekst) {
    if (!jestTak(u.wysylanieDoBazy))
        return Wysylka::Wylaczona;
    const QString adres = u.adresBazy.trimmed();
    const QString oddzial = u.oddzial.trimmed();
    const QString program = znajdzProgram(QStringLiteral("kolvar-sync"));
    const QString chwila =
        QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    QString powod;
    QByteArray wyjscie;
    if (adres.isEmpty()) {
        powod = QStringLiteral("brak adresu bazy danych w ustawieniach programu");
    } else if (adresZHaslem(adres)) {
        powod = QStringLiteral("adres bazy danych zawiera hasło");
    } else if (program.isEmpty()) {
        powod = QStringLiteral("nie znaleziono programu kolvar-sync");
    } else {
        // An argument list, no shell: nothing in the address or the name is interpreted.
        QStringList argumenty{QStringLiteral("--to"), adres};
        if (!oddzial.isEmpty())
            argumenty << QStringLiteral("--site") << oddzial;
        argumenty << katalogRoboczy();
        QProcess proces;
        proces.setProgram(program);
        proces.setArguments(argumenty);
        proces.setWorkingDirectory(katalogRoboczy());
        proces.setProcessChannelMode(QProcess::MergedChannels);
        proces.setStandardInputFile(QProcess::nullDevice());
        // The progress, with its cancel, while the events stay served:
        // kolvar-sync may wait long for a database that does not answer.
        postep.etapBezMiary(QStringLiteral("Wysyłanie odczytów do bazy danych."),
                            QStringLiteral("Chcesz przerwać wysyłanie odczytów do bazy danych?"));
        decyzje.nowePytanie();
        QEventLoop petla;
        QObject::connect(&proces, &QProcess::finished, &petla, &QEventLoop::quit);
        QObject::connect(&proces, &QProcess::errorOccurred, &petla, [&](QProcess::ProcessError e) {
            if (e == QProcess::FailedToStart)
                petla.quit();
        });
        QObject::connect(&proces, &QProcess::readyRead, &petla, [&] {
            wyjscie += proces.readAll();
            if (wyjscie.size() > najwiecejWyjscia)
                wyjscie = wyjscie.right(najwiecejWyjscia);
        });
        // The user's "&Tak" to the cancel question, or a stopping signal (SIGTERM,
        // SIGINT), ends the sending: the next run finishes it. One that does not
        // end when asked is killed.
        bool przerwane = false;
        int poPrzerwaniu = 0;
        QTimer straz;
        straz.setInterval(100);
        QObject::connect(&straz, &QTimer::timeout, &proces, [&] {
            if (przerwane) {
                if (++poPrzerwaniu == 30)
                    proces.kill();
            } else if (decyzje.przerwac()) {
                przerwane = true;
                proces.terminate();
            }
        });
        proces.start();
        straz.start();
        if (proces.state() != QProcess::NotRunning)
            petla.exec();
        straz.stop();
        proces.waitForFinished(-1);
        wyjscie += proces.readAll();
        decyzje.koniecPytania();
        postep.koniecEtapu();
        if (przerwane && !basZmienne.zatrzymanie)
            powod = QStringLiteral("wysyłanie przerwane przez użytkownika");
        else if (proces.error() == QProcess::FailedToStart)
            powod = QStringLiteral("nie można uruchomić programu ") + program;
        else if (proces.exitStatus() != QProcess::NormalExit)
            powod = QStringLiteral("kolvar-sync przerwany");
        else if (proces.exitCode() != 0)
            powod = QStringLiteral("kolvar-sync zakończony z kodem ") +
                    QString::number(proces.exitCode());
    }
    QStringList linie{chwila + QStringLiteral(" kolvar-sync: ") +
                      (powod.isEmpty() ? QStringLiteral("odczyty wysłane") : powod)};
    // kolvar-sync may name the address in its messages: the log never holds it.
    QString slowa = QString::fromLocal8Bit(wyjscie).trimmed();
    if (!adres.isEmpty())
        slowa.replace(adres, QStringLiteral("<adres bazy>"));
    if (!powod.isEmpty() && !slowa.isEmpty())
        linie << kv::splitLines(slowa);
    dopiszDoDziennika(linie);
    if (powod.isEmpty())
        return Wysylka::Wyslano;
    if (tekst)
        *tekst = QStringLiteral("Odczyt zakończony, ale wysyłanie odczytów do bazy "
                                "danych nie powiodło się: ") +
                 powod + QStringLiteral(". Szczegóły w pliku KOLVSYNC.LOG.");
    return Wysylka::Blad;
}
