/*
 * Sends a finished PDF to a CUPS queue when built with KV_CUPS: the queue is looked up, refused
 * when stopped or not accepting jobs, and only then given the file, with the print system's error
 * text returned in powod. Without CUPS neither function sends anything.
 */
#include "Kolejka.h"

#include <QFile>

#ifdef KV_CUPS
#include <cstdlib>
#include <cstring>
#include <cups/cups.h>
#endif

#ifdef KV_CUPS

bool kolejkaWlasna() {
    return true;
}

bool wyslijDoKolejki(const QString& kolejka, const QString& plik, const QString& tytul,
                     QString& powod) {
    const QByteArray nazwa = kolejka.toUtf8();
    // A stopped queue would take the job and hold it until someone starts the
    // queue again: a print the user never sees. Asked right before sending.
    cups_dest_t* cel = cupsGetNamedDest(CUPS_HTTP_DEFAULT, nazwa.constData(), nullptr);
    if (!cel) {
        powod = QString::fromUtf8(cupsLastErrorString());
        return false;
    }
    const char* stan = cupsGetOption("printer-state", cel->num_options, cel->options);
    const char* przyjmuje =
        cupsGetOption("printer-is-accepting-jobs", cel->num_options, cel->options);
    // The printer-state option holds the IPP state as a decimal number, so it is parsed before the
    // comparison.
    const bool zatrzymana = stan && std::atoi(stan) == IPP_PSTATE_STOPPED;
    const bool odrzuca = przyjmuje && std::strcmp(przyjmuje, "false") == 0;
    // stan and przyjmuje point into cel's options, so both are read before cel is freed.
    cupsFreeDests(1, cel);
    if (zatrzymana || odrzuca) {
        powod = QString::fromLatin1(zatrzymana ? "queue stopped" : "queue not accepting jobs");
        return false;
    }
    const int zadanie =
        cupsPrintFile2(CUPS_HTTP_DEFAULT, nazwa.constData(), QFile::encodeName(plik).constData(),
                       tytul.toUtf8().constData(), 0, nullptr);
    // cupsPrintFile2 returns the job id, and 0 when the job was not created.
    if (zadanie <= 0) {
        powod = QString::fromUtf8(cupsLastErrorString());
        return false;
    }
    return true;
}

#else

bool kolejkaWlasna() {
    return false;
}

bool wyslijDoKolejki(const QString&, const QString&, const QString&, QString& powod) {
    powod = QStringLiteral("no print queue access");
    return false;
}

#endif
