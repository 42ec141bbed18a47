/*
 * Binds the report engine library at run time and wraps each of its functions. zaladuj resolves
 * the symbols into a local table and publishes it to the file-wide f only when all eight required
 * ones resolved; the optional ones may stay null. Each wrapper checks its function pointer, and
 * most also check the handle, answering brakSilnika or 0 when one is missing. So a failed load, or
 * a 0 handle from Open, turns every call into an engine failure. Paths go out in the platform's
 * file-name encoding and filter text as ANSI, and text coming back is read from zeroed fixed
 * buffers.
 */
#include "Raport.h"

#include "kvfolder.h"
#include "kvpaths.h"
#include "kvtext.h"

#include <QFile>
#include <QLibrary>
#include <cstring>

namespace Raport {

namespace {

// Status of an engine that is not there.
constexpr uint8_t brakSilnika = VRL_ERR_ARGUMENT;

// The function pointers of the loaded engine; all of them stay null until a load succeeds.
struct Funkcje {
    VRL_Open_t open = nullptr;
    VRL_Close_t close = nullptr;
    VRL_InsertDataBlock_t insert = nullptr;
    VRL_RemoveDataBlock_t remove = nullptr;
    VRL_Filter_t filter = nullptr;
    VRL_GetReportLine_t line = nullptr;
    VRL_DateToLong_t date = nullptr;
    VRL_GetVersion_t version = nullptr;
    // Totals and groups: an engine without them still shows and prints the report.
    VRL_GetTotals_t totals = nullptr;
    VRL_GetMarkedTotals_t markedTotals = nullptr;
    VRL_Group_t group = nullptr;
    VRL_GetGroup_t getGroup = nullptr;
    // Newer calls; without them the viewer does as before.
    VRL_InsertDataBlocks_t insertMany = nullptr;
    VRL_GetNumber_t number = nullptr;
    VRL_HideDigits_t hide = nullptr;
    VRL_SetTariff_t tariff = nullptr;
};

Funkcje f;

// Casts the resolved symbol to the expected function type; answers true when the symbol was found.
template <typename T> bool wez(QLibrary& lib, const char* nazwa, T& cel) {
    cel = reinterpret_cast<T>(lib.resolve(nazwa));
    return cel != nullptr;
}

} // namespace

QString sciezkaBiblioteki(const QString& katalog) {
#if defined(Q_OS_WIN)
    const QString nazwa = QStringLiteral("vorlib.dll");
#else
    const QString nazwa = QStringLiteral("libvorlib.so");
#endif
    // An empty folder means the default place that kv::libraryFile gives.
    return katalog.isEmpty() ? kv::libraryFile(nazwa) : kv::resolveName(katalog, nazwa);
}

bool zaladuj(const QString& sciezka) {
    // The table is cleared first, so a failed reload leaves no engine rather than the previous
    // one.
    f = Funkcje{};
    // Destroying a QLibrary does not unload it: the functions stay valid to the end.
    QLibrary lib(sciezka);
    Funkcje n;
    const bool ok = lib.load() && wez(lib, "VRL_Open", n.open) && wez(lib, "VRL_Close", n.close) &&
                    wez(lib, "VRL_InsertDataBlock", n.insert) &&
                    wez(lib, "VRL_RemoveDataBlock", n.remove) && wez(lib, "VRL_Filter", n.filter) &&
                    wez(lib, "VRL_GetReportLine", n.line) && wez(lib, "VRL_DateToLong", n.date) &&
                    wez(lib, "VRL_GetVersion", n.version);
    if (!ok)
        return false;
    wez(lib, "VRL_GetTotals", n.totals);
    wez(lib, "VRL_GetMarkedTotals", n.markedTotals);
    wez(lib, "VRL_Group", n.group);
    wez(lib, "VRL_GetGroup", n.getGroup);
    wez(lib, "VRL_InsertDataBlocks", n.insertMany);
    wez(lib, "VRL_GetNumber", n.number);
    wez(lib, "VRL_HideDigits", n.hide);
    wez(lib, "VRL_SetTariff", n.tariff);
    f = n;
    return true;
}

int32_t Open() {
    // Handle 0 stands for no engine, and every handle-taking wrapper refuses it.
    return f.open ? f.open() : 0;
}

void Close(int32_t uchwyt) {
    if (f.close && uchwyt != 0)
        f.close(uchwyt);
}

uint8_t HideDigits(int32_t uchwyt, int32_t cyfry) {
    // Hiding no digits needs no engine and succeeds even without one.
    if (cyfry == 0)
        return VRL_OK;
    // An engine that cannot hide digits would show them: refused, not ignored.
    if (!f.hide || uchwyt == 0)
        return brakSilnika;
    return f.hide(uchwyt, cyfry);
}

uint8_t SetTariff(int32_t uchwyt, const QString& sciezka, bool kazde, QString& komunikat) {
    komunikat.clear();
    if (!f.tariff || uchwyt == 0) {
        // A missing engine does not refuse a request for no tariff.
        if (sciezka.isEmpty())
            return VRL_OK;
        komunikat = QStringLiteral("Ta wersja silnika raportu nie wycenia połączeń.");
        return brakSilnika;
    }
    QByteArray bufor = QFile::encodeName(sciezka);
    char wiadomosc[VRL_MESSAGE_SIZE] = {};
    // An empty path goes as a null pointer, and VRL_TARIFF_EVERY is passed only when kazde is set.
    const uint8_t wynik = f.tariff(uchwyt, sciezka.isEmpty() ? nullptr : bufor.data(),
                                   kazde ? VRL_TARIFF_EVERY : 0, wiadomosc);
    // The engine's message may fill the whole buffer, so its last byte is forced to NUL before it
    // is read as a C string.
    wiadomosc[VRL_MESSAGE_SIZE - 1] = '\0';
    komunikat = kv::fromAnsi(QByteArray(wiadomosc));
    return wynik;
}

uint8_t InsertDataBlock(int32_t uchwyt, const QString& sciezka, int32_t pozycja) {
    if (!f.insert || uchwyt == 0)
        return brakSilnika;
    // A path goes to the engine's file opening as the platform's file names are encoded.
    QByteArray bufor = QFile::encodeName(sciezka);
    return f.insert(uchwyt, bufor.data(), pozycja);
}

void InsertDataBlocks(int32_t uchwyt, const QStringList& sciezki, int32_t pozycja,
                      QVector<uint8_t>& statusy) {
    // There is one VRL_OK status per path, sized before either branch writes into it.
    statusy.fill(VRL_OK, sciezki.size());
    if (!f.insertMany || uchwyt == 0) {
        // The fallback loads one file at a time at consecutive positions: three paths at pozycja 5
        // go to 5, 6 and 7.
        for (qsizetype i = 0; i < sciezki.size(); ++i)
            statusy[i] = InsertDataBlock(uchwyt, sciezki[i], pozycja + static_cast<int32_t>(i));
        return;
    }
    QVector<QByteArray> bufory;
    QVector<char*> wskazniki;
    // The byte arrays stay in bufory until the call returns, so the pointers handed to the engine
    // point into them the whole time.
    for (const QString& s : sciezki)
        bufory.push_back(QFile::encodeName(s));
    for (QByteArray& b : bufory)
        wskazniki.push_back(b.data());
    const uint8_t wynik = f.insertMany(
        uchwyt, wskazniki.data(), static_cast<int32_t>(wskazniki.size()), pozycja, statusy.data());
    if (wynik == VRL_ERR_ARGUMENT) // nothing loaded (a bad handle or position)
        statusy.fill(VRL_ERR_ARGUMENT);
}

uint8_t RemoveDataBlock(int32_t uchwyt, int32_t pozycja) {
    if (!f.remove || uchwyt == 0)
        return brakSilnika;
    return f.remove(uchwyt, pozycja);
}

uint8_t Filter(int32_t uchwyt, const QString& tekst, int32_t* liczba) {
    if (!f.filter || uchwyt == 0)
        return brakSilnika;
    // The text is cut to VRL_LINE_SIZE characters and converted, then padded with blanks or cut
    // again to exactly VRL_LINE_SIZE bytes.
    QByteArray bufor = kv::toAnsi(tekst.left(VRL_LINE_SIZE));
    bufor = bufor.leftJustified(VRL_LINE_SIZE, ' ', true);
    return f.filter(uchwyt, bufor.data(), liczba);
}

uint8_t GetReportLine(int32_t uchwyt, QByteArray& linia, int32_t indeks) {
    if (!f.line || uchwyt == 0)
        return brakSilnika;
    // The buffer has one zeroed byte beyond the line, so a full-length line still ends in NUL; on
    // failure linia is emptied.
    char bufor[VRL_LINE_SIZE + 1];
    std::memset(bufor, 0, sizeof bufor);
    const uint8_t wynik = f.line(uchwyt, bufor, indeks);
    linia = wynik == VRL_OK ? QByteArray(bufor) : QByteArray();
    return wynik;
}

uint8_t GetNumber(int32_t uchwyt, QByteArray& numer, int32_t indeks) {
    numer.clear();
    if (!f.number || uchwyt == 0)
        return brakSilnika;
    char bufor[VRL_LINE_SIZE + 1];
    std::memset(bufor, 0, sizeof bufor);
    // Unlike the line call, the engine takes the index before the buffer here.
    const uint8_t wynik = f.number(uchwyt, indeks, bufor);
    if (wynik == VRL_OK)
        numer = QByteArray(bufor);
    return wynik;
}

int64_t DateToLong(int32_t rok, uint8_t miesiac, uint8_t dzien, uint8_t godzina, uint8_t minuta,
                   uint8_t sekunda) {
    // Without an engine this answers 0, so every key built from it is equal.
    return f.date ? f.date(rok, miesiac, dzien, godzina, minuta, sekunda) : 0;
}

uint8_t GetVersion(uint8_t* a, uint8_t* b, int32_t* c) {
    return f.version ? f.version(a, b, c) : brakSilnika;
}

uint8_t GetTotals(int32_t uchwyt, int32_t pierwsza, int32_t liczba, VRL_Totals* sumy) {
    if (!f.totals || uchwyt == 0)
        return brakSilnika;
    return f.totals(uchwyt, pierwsza, liczba, sumy);
}

uint8_t GetMarkedTotals(int32_t uchwyt, const QVector<bool>& zaznaczenia, VRL_Totals* sumy) {
    if (!f.markedTotals || uchwyt == 0)
        return brakSilnika;
    // The marks are the engine's byte flags as they stand: no copy per change.
    static_assert(sizeof(bool) == sizeof(uint8_t));
    return f.markedTotals(uchwyt, reinterpret_cast<const uint8_t*>(zaznaczenia.constData()),
                          static_cast<int32_t>(zaznaczenia.size()), sumy);
}

uint8_t Group(int32_t uchwyt, int32_t podzial, int32_t* grup) {
    if (!f.group || uchwyt == 0)
        return brakSilnika;
    return f.group(uchwyt, podzial, grup);
}

uint8_t GetGroup(int32_t uchwyt, int32_t indeks, QByteArray& klucz, VRL_Totals& sumy) {
    if (!f.getGroup || uchwyt == 0)
        return brakSilnika;
    char bufor[VRL_KEY_SIZE + 1];
    std::memset(bufor, 0, sizeof bufor);
    // sumy starts zeroed before the engine fills it, and the key is kept only on a zero status.
    sumy = VRL_Totals{};
    const uint8_t wynik = f.getGroup(uchwyt, indeks, bufor, &sumy);
    klucz = wynik == 0 ? QByteArray(bufor) : QByteArray();
    return wynik;
}

} // namespace Raport
