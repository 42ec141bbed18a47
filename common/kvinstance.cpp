#include "kvinstance.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>

namespace kv {

QString kolvexServerName(const QString& workingFolder) {
    QString folder = QFileInfo(workingFolder).canonicalFilePath();
    if (folder.isEmpty())
        folder = QDir::cleanPath(QDir(workingFolder).absolutePath());
#ifdef Q_OS_WIN
    folder = folder.toLower();
#endif
    QString user = qEnvironmentVariable("USER");
    if (user.isEmpty())
        user = qEnvironmentVariable("USERNAME");
    const QByteArray key = user.toUtf8() + '\0' + folder.toUtf8();
    const QByteArray hash = QCryptographicHash::hash(key, QCryptographicHash::Sha1).toHex();
    return QStringLiteral("kolvex-") + QString::fromLatin1(hash.left(16));
}

} // namespace kv
