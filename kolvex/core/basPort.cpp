/*
 * Maps a port number to the device path the library opens and, on Unix, explains why that device
 * can't be opened. urzadzeniePortu checks an environment variable, then KV3PORTS.INI in the
 * working folder, then the platform's default. wskazowkaPortu builds on it, using stat and access
 * to decide whether to name a group, an owner or the administrator.
 */
#include "basPort.h"

#include "basZmienne.h"
#include "kvfile.h"
#include "kvpaths.h"
#include "kvtext.h"

#include <QFile>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

QString urzadzeniePortu(int n) {
    // An empty variable counts as unset, so the file is consulted next.
    const QString zmienna = qEnvironmentVariable(("KV3_PORT" + QByteArray::number(n)).constData());
    if (!zmienna.isEmpty())
        return zmienna;
    const QString plik = kv::resolveName(katalogRoboczy(), QStringLiteral("KV3PORTS.INI"));
    QByteArray tresc;
    // Only a plain file: a FIFO in its place must not block the dialog.
    if (kv::readRegularFile(plik, tresc, 1 << 20).ok()) {
        const QStringList linie = kv::splitLines(kv::fromAnsi(tresc));
        const QString klucz = QStringLiteral("COM") + QString::number(n);
        for (const QString& linia : std::as_const(linie)) {
            const qsizetype rowna = linia.indexOf(u'=');
            // The first COM<n> line with a non-empty value wins; keys match without regard to
            // case, and a line with no '=' or one at position 0 is skipped.
            if (rowna > 0 && linia.left(rowna).trimmed().compare(klucz, Qt::CaseInsensitive) == 0 &&
                !linia.mid(rowna + 1).trimmed().isEmpty())
                return linia.mid(rowna + 1).trimmed();
        }
    }
#ifdef Q_OS_WIN
    return QStringLiteral("\\\\.\\COM") + QString::number(n);
#else
    // Port numbers start at 1 and ttyS at 0: port 1 gives /dev/ttyS0.
    return QStringLiteral("/dev/ttyS") + QString::number(n - 1);
#endif
}

// On Linux the user is usually not yet in the group that owns the serial
// ports (dialout). A group is named only when joining it would help.
QString wskazowkaPortu(int n) {
#ifdef Q_OS_UNIX
    const QString urzadzenie = urzadzeniePortu(n);
    if (!urzadzenie.startsWith(u'/'))
        return {};
    const QByteArray nazwa = QFile::encodeName(urzadzenie);
    struct stat st {};
    // A hint comes only when the device exists and access fails with EACCES; a missing or already
    // usable port gives none.
    if (::stat(nazwa.constData(), &st) != 0 || ::access(nazwa.constData(), R_OK | W_OK) == 0 ||
        errno != EACCES)
        return {};
    const group* g = ::getgrgid(st.st_gid);
    // The group is named only when it has both read and write bits.
    if (g && (st.st_mode & (S_IRGRP | S_IWGRP)) == (S_IRGRP | S_IWGRP))
        return QStringLiteral(" Brak uprawnień do portu %1: dodaj użytkownika do grupy %2 "
                              "(sudo adduser $USER %2) i zaloguj się ponownie.")
            .arg(urzadzenie, QString::fromLocal8Bit(g->gr_name));
    QString kto = QStringLiteral("tylko administrator");
    // Without owner read and write, only the administrator is named.
    if ((st.st_mode & (S_IRUSR | S_IWUSR)) == (S_IRUSR | S_IWUSR)) {
        const passwd* w = ::getpwuid(st.st_uid);
        kto = QStringLiteral("tylko użytkownik ") +
              (w ? QString::fromLocal8Bit(w->pw_name) : QString::number(st.st_uid));
    }
    return QStringLiteral(" Brak uprawnień do portu %1: czytać i zapisywać może go %2; "
                          "poproś administratora o dostęp do portu.")
        .arg(urzadzenie, kto);
#else
    Q_UNUSED(n);
    return {};
#endif
}
