/*
 * Runs a private cupsd as root, with its config, spool, logs and socket in a temporary folder. It
 * points this process's CUPS clients at that socket through environment variables and adds a
 * cups-pdf queue. It then learns where cups-pdf writes its PDFs for jobs with no known user.
 * uruchom must succeed before dodaj, czekaj or liczbaZadan are used, and it leaves a reason in
 * powod when it stops early. zatrzymaj ends the daemon and deletes the folder. The helpers run
 * lpstat, lpadmin, pdftotext and pdfinfo through polecenie and parse their text.
 */
#include "cups.h"

#include "modal.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

// A program still running after a minute is killed; kod is -1 when it did not end normally, and
// standard output comes before error text in the result.
QString polecenie(const QString& program, const QStringList& argumenty, int* kod) {
    QProcess p;
    p.start(program, argumenty);
    if (!p.waitForFinished(60000)) {
        p.kill();
        p.waitForFinished();
    }
    if (kod)
        *kod = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    return QString::fromLocal8Bit(p.readAllStandardOutput() + p.readAllStandardError());
}

void Cups::uruchom() {
    const QString backend = QStringLiteral("/usr/lib/cups/backend/cups-pdf");
    const QString ppd = QStringLiteral("/usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd");
    if (!QFileInfo::exists(QStringLiteral("/usr/sbin/cupsd")) || !QFileInfo::exists(backend) ||
        !QFileInfo::exists(ppd)) {
        powod = QStringLiteral("cupsd or cups-pdf is not installed (scripts/setup.sh)");
        return;
    }
    // cups-pdf runs only under a daemon started as root.
    if (geteuid() != 0) {
        powod = QStringLiteral("cups-pdf needs the daemon to run as root");
        return;
    }
    // The folder and everything the daemon wrote there go away when katalog is reset.
    katalog = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/vcups-XXXXXX"));
    const QString k = katalog->path();
    const QByteArray kk = QFile::encodeName(k);
    // The daemon's filters run as another user: they must reach the spool and the temp folder.
    ::chmod(kk.constData(), 0755);
    for (const char* d : {"spool", "cache", "state", "log", "tmp"})
        QDir(k).mkdir(QString::fromLatin1(d));
    ::chmod((kk + "/tmp").constData(), 01777);
    // Listening on a socket path inside the folder keeps the daemon off any network port.
    const QByteArray gniazdo = kk + "/cups.sock";
    QFile konf(k + QStringLiteral("/cupsd.conf"));
    konf.open(QIODevice::WriteOnly);
    konf.write("Listen " + gniazdo +
               "\nLogLevel warn\nPreserveJobFiles Yes\nBrowsing Off\nWebInterface "
               "No\nDefaultAuthType None\n"
               "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
               "<Policy default>\n  <Limit All>\n    Order deny,allow\n  </Limit>\n</Policy>\n");
    konf.close();
    QFile pliki(k + QStringLiteral("/cups-files.conf"));
    pliki.open(QIODevice::WriteOnly);
    pliki.write("ServerRoot " + kk + "\nRequestRoot " + kk + "/spool\nCacheDir " + kk +
                "/cache\nStateDir " + kk + "/state\nTempDir " + kk + "/tmp\nAccessLog " + kk +
                "/log/access_log\nErrorLog " + kk + "/log/error_log\nPageLog " + kk +
                "/log/page_log\nSandboxing Relaxed\n");
    pliki.close();
    cupsd.setProcessChannelMode(QProcess::MergedChannels);
    // -f keeps cupsd in the foreground so this QProcess owns it and can end it; -c and -s name the
    // two files just written.
    cupsd.start(QStringLiteral("/usr/sbin/cupsd"),
                {QStringLiteral("-f"), QStringLiteral("-c"), k + QStringLiteral("/cupsd.conf"),
                 QStringLiteral("-s"), k + QStringLiteral("/cups-files.conf")});
    if (!cupsd.waitForStarted(30000)) {
        powod = QStringLiteral("cupsd did not start");
        return;
    }
    // Set only after the daemon starts and before lpstat polls it, so from here on every CUPS
    // client in this process, lpstat included, talks to this daemon as a user with no account.
    qputenv("CUPS_SERVER", gniazdo);
    qputenv("CUPS_USER", "vidora-test-nikt");
    const bool gotowy = kvtest::waitFor(
        [&] {
            // A daemon that has exited makes every poll fail until the minute runs out.
            return cupsd.state() == QProcess::Running &&
                   polecenie(QStringLiteral("lpstat"), {QStringLiteral("-r")})
                       .contains(QStringLiteral("is running"));
        },
        60000);
    if (!gotowy) {
        // Channels are merged, so this text is the daemon's own output.
        powod = QStringLiteral("cupsd did not answer: ") + QString::fromLocal8Bit(cupsd.readAll());
        return;
    }
    if (!dodaj(kolejka)) {
        powod = QStringLiteral("lpadmin could not add the queue");
        return;
    }
    // This folder is used unless cups-pdf.conf has an AnonDirName line; with several such lines
    // the last wins, and mid(12) skips "AnonDirName ".
    wyniki = QStringLiteral("/var/spool/cups-pdf/ANONYMOUS");
    std::ifstream ustawienia("/etc/cups/cups-pdf.conf");
    std::string linia;
    while (std::getline(ustawienia, linia)) {
        const QString l = QString::fromStdString(linia).trimmed();
        if (l.startsWith(QStringLiteral("AnonDirName ")))
            wyniki = l.mid(12).trimmed();
    }
}

bool Cups::dodaj(const QString& nazwa) const {
    int kod = 0;
    const QString wynik =
        polecenie(QStringLiteral("lpadmin"),
                  {QStringLiteral("-p"), nazwa, QStringLiteral("-v"), QStringLiteral("cups-pdf:/"),
                   QStringLiteral("-P"), QStringLiteral("/usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd"),
                   QStringLiteral("-E")},
                  &kod);
    if (kod != 0)
        qWarning("lpadmin: %s", qUtf8Printable(wynik));
    return kod == 0;
}

void Cups::usun(const QString& nazwa) {
    // The result is not checked, so removing a missing queue goes unnoticed.
    polecenie(QStringLiteral("lpadmin"), {QStringLiteral("-x"), nazwa});
}

int Cups::liczbaZadan() {
    const QString lista =
        polecenie(QStringLiteral("lpstat"),
                  {QStringLiteral("-W"), QStringLiteral("all"), QStringLiteral("-o")});
    // One output line per job; -W all includes completed jobs, and empty output counts as 0.
    return static_cast<int>(lista.split(u'\n', Qt::SkipEmptyParts).size());
}

void Cups::zatrzymaj() {
    if (cupsd.state() != QProcess::NotRunning) {
        // Given 30 seconds to end after terminate before it is killed; resetting katalog then
        // deletes the socket and spool.
        cupsd.terminate();
        if (!cupsd.waitForFinished(30000)) {
            cupsd.kill();
            cupsd.waitForFinished();
        }
    }
    katalog.reset();
}

Cups::Zadanie Cups::czekaj(const QString& tytul) const {
    Zadanie z;
    kvtest::waitFor(
        [&] {
            // A job still listed for the queue means cups-pdf may not have written the file yet.
            if (!polecenie(QStringLiteral("lpstat"), {QStringLiteral("-o"), kolejka})
                     .trimmed()
                     .isEmpty())
                return false;
            const QStringList pliki =
                QDir(wyniki).entryList({tytul + QStringLiteral("*.pdf")}, QDir::Files);
            if (pliki.isEmpty())
                return false;
            z.pdf = wyniki + u'/' + pliki.constFirst();
            // A PDF that exists but is still empty is polled again until it has content.
            return QFileInfo(z.pdf).size() > 0;
        },
        120000);
    // The last job's document, kept in the spool: d<job>-001.
    const QDir spool(katalog->path() + QStringLiteral("/spool"));
    int najnowsze = -1;
    for (const QString& d : spool.entryList({QStringLiteral("d*-001")}, QDir::Files)) {
        // "d12-001" gives mid(1, 2) = "12"; the highest job number wins, and with no matching file
        // dokument stays empty.
        const int numer = d.mid(1, d.indexOf(u'-') - 1).toInt();
        if (numer > najnowsze) {
            najnowsze = numer;
            z.dokument = spool.filePath(d);
        }
    }
    return z;
}

QStringList stronyPdf(const QString& pdf) {
    QStringList s = polecenie(QStringLiteral("pdftotext"),
                              {QStringLiteral("-layout"), pdf, QStringLiteral("-")})
                        .split(QChar(12));
    while (!s.isEmpty() && s.constLast().trimmed().isEmpty())
        s.removeLast();
    return s;
}

int liczbaStronPdf(const QString& pdf) {
    const QString info = polecenie(QStringLiteral("pdfinfo"), {pdf});
    const auto m = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(info);
    // Output without a "Pages:" line, as when pdfinfo fails, gives -1.
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}
