/*
 * Turns numeric status codes into Polish messages shown in a modal critical box. kodPliku maps the
 * result of a checked file write to one of the file codes. pokazStatusPliku and pokazStatusRaportu
 * build the text for a file code or an engine code and answer whether they know the code.
 * komunikat shows any text under the program name. A code with no message answers false and shows
 * nothing, so a caller can try one table and then the other.
 */
#include "Obsluga_statusu.h"

#include "RodzajOkna.h"
#include "XZmienne.h"
#include "kvfile.h"
#include "vorlib.h"

#include <QApplication>
#include <cerrno>

namespace {

// The carriage return puts dopisek on its own line under the message.
const QChar CR(13);

void pokazBlad(const QString& tekst) {
    komunikat(tekst, QMessageBox::Critical);
}

} // namespace

QMessageBox::StandardButton komunikat(const QString& tekst, QMessageBox::Icon ikona,
                                      QMessageBox::StandardButtons przyciski, QWidget* rodzic) {
    // Without a parent, the box sits over whichever window is active, if there is one.
    if (!rodzic)
        rodzic = QApplication::activeWindow();
    QMessageBox box(ikona, X.nazwaProgramu, tekst, przyciski, rodzic, oknoStale);
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

bool pokazStatusPliku(uint8_t kod, const QString& nazwaPliku, const QString& dopisek, bool pokaz) {
    QString tekst;
    // Codes 55, 57, 68 and 71 leave out dopisek, and 57, 68 and 71 also leave out the file name.
    switch (kod) {
    case 1:
        tekst = QStringLiteral("Błąd operacji dyskowych.") + nazwaPliku + CR + dopisek;
        break;
    case 52:
        tekst = QStringLiteral("Nieprawidłowa nazwa pliku ") + nazwaPliku + CR + dopisek;
        break;
    case 53:
        tekst =
            QStringLiteral("Plik ") + nazwaPliku + QStringLiteral(" nieistnieje ") + CR + dopisek;
        break;
    case 55:
        tekst = QStringLiteral("Plik ") + nazwaPliku + QStringLiteral(" jest już otwarty. ");
        break;
    case 57:
        tekst = QStringLiteral("Błąd urządzenia I/O.");
        break;
    case 61:
        tekst = QStringLiteral("Dysk jest pełny ") + CR + dopisek;
        break;
    case 68:
        tekst = QStringLiteral("Urządzenie niedostępne.");
        break;
    case 70:
        tekst = QStringLiteral("Odmowa dostępu. Plik jest zablokowany przez inny program.") + CR +
                dopisek;
        break;
    case 71:
        tekst = QStringLiteral("Dysk niegotowy.");
        break;
    case 75:
        tekst = QStringLiteral("Brak dostępu do pliku ") + nazwaPliku + CR + dopisek;
        break;
    case 76:
        tekst = QStringLiteral("Nie odnaleziono pliku ") + nazwaPliku + CR + dopisek;
        break;
    default:
        return false;
    }
    if (pokaz)
        pokazBlad(tekst);
    return true;
}

bool pokazStatusRaportu(uint8_t kod, const QString& nazwaPliku, const QString& dopisek,
                        bool pokaz) {
    // The file name is joined straight after the engine's message, with dopisek on the next line.
    QString poczatek;
    switch (kod) {
    case VRL_ERR_DISK:
        poczatek = QStringLiteral("Błąd operacji dyskowych.");
        break;
    case VRL_ERR_NO_DATA:
        poczatek = QStringLiteral("Brak danych.");
        break;
    case VRL_ERR_OPEN:
        poczatek = QStringLiteral("Błąd otwarcia plików.");
        break;
    case VRL_ERR_MEMORY:
        poczatek = QStringLiteral("Brak pamięci.");
        break;
    default:
        return false;
    }
    if (pokaz)
        pokazBlad(poczatek + nazwaPliku + CR + dopisek);
    return true;
}

// The disk-full test comes before the errno switch, so a full disk gives 61 whatever its error
// number is. For example, a missing folder reported as ENOENT gives 76, shown as "Nie odnaleziono
// pliku".
uint8_t kodPliku(const kv::FileResult& wynik) {
    if (wynik.ok())
        return 0;
    if (wynik.diskFull())
        return 61;
    switch (wynik.error) {
    // A target that is not a regular file is reported as no access, the same as EACCES.
    case kv::FileResult::notRegular:
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
        return 75;
    case ENOENT:
    case ENOTDIR:
        return 76;
    case EIO:
        return 57;
    default:
        return 1;
    }
}
