#include "BledyPlikow.h"

#include <QDir>
#include <QFileInfo>
#include <cerrno>

uint8_t kodOtwarcia(const QString& sciezka) {
    const QFileInfo plik(sciezka);
    // A folder that is not there: path not found.
    if (!plik.absoluteDir().exists())
        return 76;
    // Path/file access error: read-only file, a folder of that name, no rights.
    return 75;
}

uint8_t kodZapisu(int blad) {
    switch (blad) {
    case ENOSPC:
    case EFBIG:
#ifdef EDQUOT
    case EDQUOT:
#endif
        return 61;
    case EACCES:
    case EPERM:
    case EROFS:
        return 75;
    default:
        return 57;
    }
}
