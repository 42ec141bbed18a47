#pragma once
// A CUPS daemon of the caller's own (config, spool and socket in a temporary
// folder) with one PDF queue through cups-pdf. Once started, everything in this
// process prints to it, as an unknown user, so cups-pdf files each job under its
// title in its folder for anonymous jobs. cups-pdf goes through PostScript, which
// leaves the text of embedded TrueType fonts without its characters; the document
// as the queue received it is kept in the spool for reading back.

#include "realcomponent.h" // for the tests of a daemon that did not start

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>

// Runs a program to its end (at most a minute); its output and error text.
QString polecenie(const QString& program, const QStringList& argumenty, int* kod = nullptr);
// Pages of a PDF as pdftotext -layout shows them.
QStringList stronyPdf(const QString& pdf);
// Its page count as pdfinfo gives it; -1 when it cannot tell.
int liczbaStronPdf(const QString& pdf);

class Cups {
public:
    static inline const QString kolejka = QStringLiteral("VidoraPDF");

    // Starts the daemon and adds the queue; brak() tells why when it could not.
    void uruchom();
    void zatrzymaj();
    const QString& brak() const { return powod; }
    // Another PDF queue of this daemon (false when lpadmin refuses it), and its removal.
    bool dodaj(const QString& nazwa) const;
    static void usun(const QString& nazwa);
    // Jobs the daemon has ever taken, finished ones included.
    static int liczbaZadan();

    struct Zadanie {
        QString pdf;      // what cups-pdf made of the job
        QString dokument; // the document the queue was given, as the spool keeps it
    };
    // Waits until the queue has no unfinished job and the PDF named after the
    // job's title is there; empty paths when it did not come.
    Zadanie czekaj(const QString& tytul) const;

private:
    std::unique_ptr<QTemporaryDir> katalog;
    QProcess cupsd;
    QString wyniki;
    QString powod;
};
