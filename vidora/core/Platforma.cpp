/*
 * Starts other programs detached and checks by process identifier whether they still run, with one
 * branch for Windows and one for POSIX. Calling up the device manager and naming its server are
 * passed on to kvinstance.
 */
#include "Platforma.h"

#include "kvinstance.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#if defined(Q_OS_WIN)
#include <windows.h>
#else
#include <cerrno>
#include <csignal>
#include <sys/types.h>
#endif

namespace Platforma {

qint64 uruchom(const QString& program, const QString& folder) {
    qint64 pid = 0;
    // A failed start gives 0, which dziala treats as not running.
    if (!QProcess::startDetached(program, {}, folder, &pid))
        return 0;
    return pid;
}

bool dziala(qint64 pid) {
    if (pid <= 0)
        return false;
#if defined(Q_OS_WIN)
    HANDLE h = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(pid));
    if (!h)
        return false;
    DWORD kod = 0;
    const bool zyje = GetExitCodeProcess(h, &kod) && kod == STILL_ACTIVE;
    CloseHandle(h);
    return zyje;
#else
    // Signal 0 sends nothing and only tests the process; any failure counts as ended.
    if (::kill(static_cast<pid_t>(pid), 0) != 0)
        return false;
    const QString proc = QStringLiteral("/proc/%1").arg(pid);
    QFile stat(proc + QStringLiteral("/stat"));
    if (stat.open(QIODevice::ReadOnly)) {
        // An ended process whose parent has not collected it yet is no running program.
        const QByteArray tekst = stat.readAll();
        // The state letter comes after the last ')' and a space, because the name in parentheses
        // may itself hold ')' or spaces. In "42 (a) b) Z 1" the letter is the 'Z'.
        const qsizetype nawias = tekst.lastIndexOf(')');
        if (nawias >= 0 && nawias + 2 < tekst.size()) {
            const char stan = tekst.at(nawias + 2);
            if (stan == 'Z' || stan == 'X')
                return false;
        }
    }
    // Where /proc/<pid>/stat cannot be read, the kill test alone decides.
    return true;
#endif
}

bool przywolaj(const QString& serwer) {
    return kv::askKolvexToShow(serwer, 500);
}

QString domyslnySerwerKolvara(const QString& katalogRoboczy) {
    return kv::kolvexServerName(katalogRoboczy);
}

} // namespace Platforma
