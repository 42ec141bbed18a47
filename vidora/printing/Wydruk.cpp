#include "Wydruk.h"

#include "BledyPlikow.h"
#include "Kolejka.h"
#include "Obsluga_statusu.h"
#include "Port.h"
#include "Raport.h"
#include "Wersja.h"
#include "XZmienne.h"
#include "frmOpcje_Drukarki.h"
#include "frmProgress.h"
#include "kvfile.h"
#include "kvtext.h"

#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProgressBar>
#include <QTemporaryDir>
#include <QWindow>
#include <cerrno>
#include <cmath>
#include <memory>
#include <optional>

namespace {

// Events run at least this often while a print goes on.
constexpr int odstepZdarzenMs = 25;
// Bytes gathered before they go to the port or the file.
constexpr qsizetype porcjaPortu = 4096;
constexpr qsizetype porcjaPliku = 1 << 16;

// ESC @, ESC 0, ESC P, ESC p 0, SI (condensed), ESC LF.
const QByteArray inicjacjaDrukarki("\x1b\x40\x1b\x30\x1b\x50\x1b\x70\x30\x1b\x0f\x1b\x0a", 13);
const QByteArray koniecLinii("\r\n");

// Where a print goes: the pages of a printer (or a PDF), an ASCII file, a port in text mode.
enum class CelWydruku { Strony, PlikAscii, Port };

// One print, from the click to the end of the document.
struct Przebieg {
    QWidget* glowne = nullptr;
    CelWydruku cel = CelWydruku::Strony;
    // What the print started with; the list may not change under it.
    int32_t liczbaLinii = 0;
    QVector<bool> zaznaczenia;
    // Where the lines come from: the report, unless another text is printed.
    LiniaWydruku linia = [](int32_t n, QByteArray& l) {
        return Raport::GetReportLine(X.uchwytRaportu, l, n);
    };
    QString nazwaPliku = QStringLiteral("Raport.txt"); // proposed for an ASCII file
    RysunekWydruku rysunek; // pages only: a page of its own after the lines
    QString tytulPostepu = QStringLiteral("Drukowanie...");

    // Target 0: the pages go to a printer or, for an export, to a PDF file
    // written beside its place and renamed over it once complete.
    std::unique_ptr<QPrinter> drukarka;
    // Where the print system is asked itself: the document composed here first,
    // then handed to the queue, whose answer is told.
    std::unique_ptr<QTemporaryDir> katalogDokumentu;
    QString dokument;
    std::unique_ptr<kv::AtomicFile> plikPdf;
    std::unique_ptr<QPdfWriter> pdf;
    QPagedPaintDevice* strony = nullptr;
    QString bladStron; // the message of a page that cannot be made
    QPainter malarz;
    QFont czcionka;
    GeometriaStrony geometria;
    double wierszPx = 0;
    double kolumnaPx = 0;
    double wznios = 0;
    // Targets 1 and 2.
    Port port;
    std::unique_ptr<QIODevice> plik;
    QByteArray bufor;
    bool bladZapisu = false;

    frmProgress* postep = nullptr;
    QElapsedTimer zegar;
    int doWydruku = 0;
    int wydrukowane = 0;
    bool brakLinii = false; // the engine did not give a line
    bool gotowe = false;    // every line and the footer went out
};

bool zaznaczona(const Przebieg& p, int32_t n) {
    return n < p.zaznaczenia.size() && p.zaznaczenia.at(n);
}

// Shows the progress and lets the windows work, at most every odstepZdarzenMs.
void obsluzZdarzenia(Przebieg& p, bool teraz = false) {
    if (!teraz && p.zegar.isValid() && p.zegar.elapsed() < odstepZdarzenMs)
        return;
    if (p.postep && p.doWydruku > 0)
        p.postep->prgBar->setValue(
            static_cast<int>(qint64(p.wydrukowane) * 100 / qint64(p.doWydruku)));
    QCoreApplication::processEvents();
    p.zegar.restart();
}

} // namespace

QFont czcionkaDrukarki() {
    const QString nazwa = X.ustawienia.tekst(KluczINI::Czcionka).trimmed();
    QFont f(nazwa, 9);
    if (!QFontDatabase::families().contains(nazwa, Qt::CaseInsensitive)) {
        f = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        f.setStyleHint(QFont::TypeWriter);
        f.setFixedPitch(true);
        f.setPointSize(9);
    }
    return f;
}

namespace {

// Sends what was gathered to the port or the file; false after a failed write.
bool oproznij(Przebieg& p) {
    if (p.bufor.isEmpty() || p.bladZapisu)
        return !p.bladZapisu;
    bool ok;
    if (p.cel == CelWydruku::Port) {
        ok = p.port.zapisz(p.bufor, X.czasPortu, [&p]() {
            obsluzZdarzenia(p);
            return !X.przerwanieWydruku;
        });
        // A print cancelled while the port was full is no port error.
        if (!ok && X.przerwanieWydruku) {
            p.bufor.clear();
            return true;
        }
        if (!ok)
            komunikat(QStringLiteral("Błąd zapisu do urządzenia :") + X.portDrukarki);
    } else {
        errno = 0;
        ok = p.plik->write(p.bufor) == p.bufor.size();
        if (!ok) {
            auto* zapis = dynamic_cast<kv::AtomicFile*>(p.plik.get());
            pokazStatusPliku(zapis ? kodPliku(zapis->result()) : kodZapisu(errno), X.plikRaportu,
                             QString(), true);
        }
    }
    p.bufor.clear();
    p.bladZapisu = !ok;
    return ok;
}

bool wyslij(Przebieg& p, const QByteArray& dane) {
    p.bufor += dane;
    if (p.bufor.size() < (p.cel == CelWydruku::Port ? porcjaPortu : porcjaPliku))
        return true;
    return oproznij(p);
}

// Blanks (only blanks) removed from both ends.
QByteArray bezOdstepow(const QByteArray& linia) {
    qsizetype a = 0;
    qsizetype b = linia.size();
    while (a < b && linia.at(a) == ' ')
        ++a;
    while (b > a && linia.at(b - 1) == ' ')
        --b;
    return linia.mid(a, b - a);
}

void tekstWWierszu(Przebieg& p, double wiersz, double x, const QString& tekst) {
    p.malarz.drawText(QPointF(x, wiersz * p.wierszPx + p.wznios), tekst);
}

// The font, the page in character cells and the lines per page of p.strony.
bool ustawStrony(Przebieg& p) {
    p.czcionka = czcionkaDrukarki();
    const QRectF strona = p.strony->pageLayout().paintRectPixels(p.strony->logicalDpiY()).toRectF();
    // A character cell is 1/12 inch across and 1/6 inch down.
    p.wierszPx = p.strony->logicalDpiY() / 6.0;
    p.kolumnaPx = p.strony->logicalDpiX() / 12.0;
    const QFontMetricsF miara(p.czcionka, p.strony);
    p.wznios = miara.ascent();
    const int wiersze = static_cast<int>(std::floor(strona.height() / p.wierszPx));
    X.liniiNaStronie = static_cast<int16_t>(std::clamp(wiersze, 0, 32767));
    if (!geometriaStrony(X.liniiNaStronie, miara.height() / p.wierszPx, p.geometria)) {
        komunikat(QStringLiteral("Strona drukarki jest za mała do wydruku."));
        return false;
    }
    return true;
}

bool ustawDrukarke(Przebieg& p) {
    const QString nazwa = X.biezacaDrukarka;
    p.bladStron = QStringLiteral("Błąd drukowania na drukarce : ") + nazwa;
    if (nazwa.isEmpty() || QPrinterInfo::printerInfo(nazwa).isNull()) {
        komunikat(p.bladStron);
        return false;
    }
    p.drukarka = std::make_unique<QPrinter>(QPrinter::HighResolution);
    p.drukarka->setPrinterName(nazwa);
    p.drukarka->setDocName(X.nazwaDokumentu);
    p.drukarka->setFullPage(false);
    if (kolejkaWlasna()) {
        // The queue's paper and margins, the pages into a PDF of its own.
        const QPageLayout uklad = p.drukarka->pageLayout();
        p.katalogDokumentu = std::make_unique<QTemporaryDir>();
        if (!p.katalogDokumentu->isValid()) {
            komunikat(p.bladStron);
            return false;
        }
        p.dokument = p.katalogDokumentu->filePath(QStringLiteral("wydruk.pdf"));
        p.drukarka = std::make_unique<QPrinter>(QPrinter::HighResolution);
        p.drukarka->setOutputFormat(QPrinter::PdfFormat);
        p.drukarka->setOutputFileName(p.dokument);
        p.drukarka->setDocName(X.nazwaDokumentu);
        p.drukarka->setFullPage(false);
        p.drukarka->setPageLayout(uklad);
    }
    p.strony = p.drukarka.get();
    return ustawStrony(p);
}

// A4 with the margins of a usual printer, at a printer's resolution.
bool ustawPdf(Przebieg& p, const QString& sciezka) {
    p.bladStron = QStringLiteral("Błąd zapisu pliku : ") + sciezka;
    p.plikPdf = std::make_unique<kv::AtomicFile>(sciezka);
    if (!p.plikPdf->open(QIODevice::WriteOnly)) {
        pokazStatusPliku(kodPliku(p.plikPdf->result()), sciezka, QString(), true);
        p.plikPdf.reset();
        return false;
    }
    p.pdf = std::make_unique<QPdfWriter>(p.plikPdf.get());
    p.pdf->setResolution(600);
    p.pdf->setTitle(X.nazwaDokumentu);
    p.pdf->setCreator(X.nazwaProgramu);
    p.pdf->setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                     QMarginsF(10, 10, 10, 10), QPageLayout::Millimeter));
    p.strony = p.pdf.get();
    return ustawStrony(p);
}

// A print of a few lines shows the progress window and hides it within
// milliseconds. Hidden before the window system has shown and activated it,
// it got the activation afterwards, and with it the keyboard, while no longer
// visible: the whole program took no keys. So the window is shown until the
// system has it on the screen, and on hiding the keyboard goes back to where
// it was.
void pokazPostep(Przebieg& p) {
    p.postep = frmProgress::okno(p.glowne);
    p.postep->setWindowTitle(p.tytulPostepu);
    p.postep->prgBar->setValue(0);
    p.postep->show();
    const QDeadlineTimer dosc(500);
    while (!dosc.hasExpired() && p.postep->windowHandle() &&
           !(p.postep->windowHandle()->isExposed() && p.postep->isActiveWindow()))
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    obsluzZdarzenia(p, true);
}

// The keyboard goes back to the window the print came from, to the control
// that had it there.
void ukryjPostep(Przebieg& p) {
    if (!p.postep || !p.postep->isVisible())
        return;
    p.postep->hide();
    QWidget* okno = p.glowne ? p.glowne->window() : nullptr;
    if (!okno || !okno->isVisible())
        return;
    okno->activateWindow();
    if (QWidget* fokus = okno->focusWidget())
        fokus->setFocus(Qt::ActiveWindowFocusReason);
}

// LPT1-LPT3 are the system's parallel ports and are never created as files; the
// name typed in for "Inny" is used as it stands (a device or a file).
bool otworzPort(Przebieg& p) {
    const QString nazwa = X.portDrukarki.trimmed();
    static const QStringList lpt = {QStringLiteral("lpt1"), QStringLiteral("lpt2"),
                                    QStringLiteral("lpt3")};
    const int numer = X.wyborPortu < 3 ? lpt.indexOf(nazwa) + 1 : 0;
    return numer > 0 ? p.port.otworz(Port::urzadzenie(numer), false) : p.port.otworz(nazwa, true);
}

// A port that takes nothing keeps the progress window up, so that the wait can be
// cancelled and nothing else can be started meanwhile. False: error or cancel.
bool inicjujDrukarke(Przebieg& p) {
    X.przerwanieWydruku = false;
    pokazPostep(p);
    p.bufor = inicjacjaDrukarki;
    const bool ok = oproznij(p) && !X.przerwanieWydruku;
    ukryjPostep(p);
    return ok;
}

bool poczatekStrony(Przebieg& p) {
    if (p.cel == CelWydruku::Strony)
        return true;
    return wyslij(p, koniecLinii + koniecLinii);
}

QString linijkaStrony(int strona, int stron) {
    return QStringLiteral("Strona ") + QString::number(strona) + QStringLiteral(" z ") +
           QString::number(stron);
}

// The page line at the foot of page strona, then the next page; false when
// the printer takes no more pages (told, and the print ends).
bool nowaStrona(Przebieg& p, int& strona, int stron) {
    tekstWWierszu(p, p.geometria.wierszStopki, 0, linijkaStrony(strona, stron));
    if (!p.strony->newPage()) {
        komunikat(p.bladStron);
        p.bladZapisu = true;
        return false;
    }
    ++strona;
    return true;
}

// Opens the chosen report file. A regular file is written beside the old one and
// renamed over it at the end, so a failed print leaves the old file as it was.
bool otworzPlikRaportu(Przebieg& p) {
    const QFileInfo info(X.plikRaportu);
    if (info.exists() && !info.isFile()) {
        auto plik = std::make_unique<QFile>(X.plikRaportu);
        // Unbuffered: a write that stops short shows in its own answer.
        if (!plik->open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
            pokazStatusPliku(kodOtwarcia(X.plikRaportu), X.plikRaportu, QString(), true);
            return false;
        }
        p.plik = std::move(plik);
        return true;
    }
    auto plik = std::make_unique<kv::AtomicFile>(X.plikRaportu);
    if (!plik->open(QIODevice::WriteOnly)) {
        pokazStatusPliku(kodPliku(plik->result()), X.plikRaportu, QString(), true);
        return false;
    }
    p.plik = std::move(plik);
    return true;
}

void zamknijPlikRaportu(Przebieg& p) {
    if (!p.plik)
        return;
    if (auto* zapis = dynamic_cast<kv::AtomicFile*>(p.plik.get())) {
        if (p.bladZapisu) {
            zapis->discard();
        } else {
            const kv::FileResult wynik = zapis->commit();
            if (!wynik.ok())
                pokazStatusPliku(kodPliku(wynik), X.plikRaportu, QString(), true);
        }
    } else {
        p.plik->close();
    }
    p.plik.reset();
}

// Counts, asks, prints the lines and the closing footer.
void drukujLinie(Przebieg& p) {
    X.przerwanieWydruku = false;
    int zaznaczonych = 0;
    for (int32_t n = 0; n < p.liczbaLinii; ++n)
        zaznaczonych += zaznaczona(p, n) ? 1 : 0;
    const bool wszystkie = zaznaczonych == 0;
    p.doWydruku = wszystkie ? p.liczbaLinii : zaznaczonych;
    const bool zRysunkiem = p.cel == CelWydruku::Strony && p.rysunek;
    const int stron =
        p.cel == CelWydruku::Strony
            ? liczbaStron(p.doWydruku, p.geometria.liniiNaKartce) + (zRysunkiem ? 1 : 0)
            : 0;

    const QChar cr(13);
    const QString pytanie = QStringLiteral("Liczba linii do wydruku : ") +
                            QString::number(p.doWydruku) + cr +
                            QStringLiteral("Liczba stron wydruku   : ") + QString::number(stron) +
                            cr + QStringLiteral("Czy kontynuować?");
    if (komunikat(pytanie, QMessageBox::Question, QMessageBox::Yes | QMessageBox::No, p.glowne) !=
        QMessageBox::Yes)
        return;

    if (p.cel == CelWydruku::PlikAscii && !otworzPlikRaportu(p))
        return;
    if (p.cel == CelWydruku::Strony && !p.malarz.begin(p.strony)) {
        komunikat(p.bladStron);
        return;
    }
    if (p.cel == CelWydruku::Strony)
        p.malarz.setFont(p.czcionka);

    pokazPostep(p);

    poczatekStrony(p);
    int strona = 1;
    int naStronie = 0;
    const GeometriaStrony& g = p.geometria;
    QByteArray linia;
    for (int32_t n = 0; n < p.liczbaLinii && !p.bladZapisu; ++n) {
        if (wszystkie || zaznaczona(p, n)) {
            if (const uint8_t status = p.linia(n, linia); status != VRL_OK) {
                // Only the listed statuses have a message; any other still ends the loop.
                pokazStatusRaportu(status, QString(), QString(), true);
                p.brakLinii = true;
                break;
            }
            if (p.cel == CelWydruku::Strony) {
                // A new page only when there is a line for it: a last line that
                // fills its page leaves the footer on that page.
                if (naStronie == g.liniiNaKartce) {
                    if (!nowaStrona(p, strona, stron))
                        break;
                    naStronie = 0;
                }
                ++naStronie;
                tekstWWierszu(p, naStronie * g.krok, 0, kv::fromAnsi(linia));
            } else {
                wyslij(p, bezOdstepow(linia) + koniecLinii);
            }
            ++p.wydrukowane;
        }
        obsluzZdarzenia(p);
        if (X.przerwanieWydruku)
            return;
    }
    if (p.bladZapisu)
        return;
    obsluzZdarzenia(p, true);

    if (zRysunkiem) {
        if (!nowaStrona(p, strona, stron))
            return;
        // The page between its first row and the page line.
        const double szerokosc =
            p.strony->pageLayout().paintRectPixels(p.strony->logicalDpiY()).width();
        p.malarz.save();
        p.rysunek(p.malarz, QRectF(0, p.wierszPx, szerokosc, (g.wierszStopki - 2) * p.wierszPx));
        p.malarz.restore();
        p.malarz.setFont(p.czcionka);
    }

    if (p.cel == CelWydruku::Strony) {
        tekstWWierszu(p, g.wierszStopki, 0, linijkaStrony(strona, stron));
        const QString stopka = tekstStopki();
        const double szerokosc =
            p.strony->pageLayout().paintRectPixels(p.strony->logicalDpiY()).width();
        const double x = szerokosc - QFontMetricsF(p.czcionka, p.strony).horizontalAdvance(stopka) -
                         4 * p.kolumnaPx;
        tekstWWierszu(p, g.wierszStopki, x, stopka);
    } else {
        wyslij(p, koniecLinii + kv::toAnsi(tekstStopki()) + koniecLinii);
    }
    p.gotowe = !p.brakLinii;
}

// A PDF that was made to its end replaces the file; any other is dropped, and
// the old file stays as it was.
void zamknijPdf(Przebieg& p) {
    if (!p.plikPdf)
        return;
    const QString sciezka = p.plikPdf->target();
    if (!p.gotowe || X.przerwanieWydruku || p.bladZapisu) {
        p.pdf.reset();
        p.plikPdf->discard();
    } else {
        p.pdf.reset();
        const kv::FileResult wynik = p.plikPdf->commit();
        if (!wynik.ok())
            pokazStatusPliku(kodPliku(wynik), sciezka, QString(), true);
        p.gotowe = wynik.ok();
    }
    p.plikPdf.reset();
}

// Ends the document or closes the port or file.
void zakonczWydruk(Przebieg& p) {
    if (p.cel == CelWydruku::Strony) {
        if (p.malarz.isActive()) {
            const bool doKolejki = !X.przerwanieWydruku && !p.bladZapisu;
            // A cancelled or failed job is dropped where the print system can drop
            // a started one; a document of our own is simply not sent.
            if (p.drukarka && !doKolejki)
                p.drukarka->abort();
            p.malarz.end();
            QString powod;
            if (p.drukarka && !p.dokument.isEmpty() && doKolejki &&
                !wyslijDoKolejki(X.biezacaDrukarka, p.dokument, X.nazwaDokumentu, powod)) {
                qWarning("%s: %s", qUtf8Printable(p.bladStron), qUtf8Printable(powod));
                ukryjPostep(p);
                komunikat(p.bladStron, QMessageBox::NoIcon, QMessageBox::Ok, p.glowne);
            }
        }
        zamknijPdf(p);
    } else {
        if (!X.przerwanieWydruku)
            oproznij(p);
        if (p.cel == CelWydruku::Port)
            p.port.zamknij();
        else
            zamknijPlikRaportu(p);
    }
    ukryjPostep(p);
}

} // namespace

// Filtering for nothing leaves one line in the count and none in the engine.
bool saLinie() {
    if (X.liczbaLinii > 1)
        return true;
    QByteArray linia;
    return X.liczbaLinii == 1 && Raport::GetReportLine(X.uchwytRaportu, linia, 0) == VRL_OK;
}

bool geometriaStrony(int liniiNaStronie, double wysokoscTekstu, GeometriaStrony& g) {
    g = GeometriaStrony{};
    if (liniiNaStronie <= 6 || !(wysokoscTekstu > 0))
        return false;
    g.liniiNaStronie = liniiNaStronie;
    g.krok = wysokoscTekstu + 0.2;
    // A line is printed at Y, then Y grows by the step; the page is full once
    // Y + 5 passes the page height.
    int k = 1;
    while ((k + 1) * g.krok + 5 <= liniiNaStronie)
        ++k;
    g.liniiNaKartce = k;
    g.wierszStopki = liniiNaStronie - 2;
    // The last line stays above the page line, and the page line within the page.
    return k * g.krok + wysokoscTekstu <= g.wierszStopki &&
           g.wierszStopki + wysokoscTekstu <= liniiNaStronie;
}

int liczbaStron(int linie, int liniiNaKartce) {
    if (linie <= 0 || liniiNaKartce <= 0)
        return linie > 0 ? 1 : 0;
    return (linie + liniiNaKartce - 1) / liniiNaKartce;
}

// The maker's web address is the installer's setting; without it the footer
// names the program and its version.
QString tekstStopki() {
    const QString adres = X.ustawienia.tekst(KluczINI::Www).trimmed();
    return adres.isEmpty() ? X.nazwaProgramu + u' ' + wersjaProgramu() : adres;
}

namespace {

// The target chosen in cboDrukarka, then the lines, then the end of the document.
void wydrukuj(Przebieg& p, QComboBox* cboDrukarka) {
    X.drukowanie = true;
    QWidget* glowne = p.glowne;
    const int indeks = cboDrukarka->currentIndex();
    const int liczba = cboDrukarka->count();
    bool gotowe = true;
    if (indeks == liczba - 2) {
        p.cel = CelWydruku::Port;
        frmOpcje_Drukarki* okno = frmOpcje_Drukarki::okno(glowne);
        if (okno->exec() != QDialog::Accepted) {
            gotowe = false;
        } else if (!otworzPort(p)) {
            komunikat(QStringLiteral("Błąd zapisu do urządzenia :") + X.portDrukarki,
                      QMessageBox::NoIcon, QMessageBox::Ok, glowne);
            gotowe = false;
        } else {
            gotowe = inicjujDrukarke(p);
        }
    } else if (indeks == liczba - 1) {
        p.cel = CelWydruku::PlikAscii;
        // Confirming the count replaces an existing file; no question before that.
        const QString plik =
            plikDoZapisu(glowne, QStringLiteral("Plik raportu (*.txt)"), p.nazwaPliku, false);
        if (plik.isEmpty())
            gotowe = false;
        else
            X.plikRaportu = plik;
    } else {
        p.cel = CelWydruku::Strony;
        gotowe = ustawDrukarke(p);
    }
    if (gotowe)
        drukujLinie(p);
    zakonczWydruk(p);
    X.drukowanie = false;
}

} // namespace

void drukujRaport(QWidget* glowne, QComboBox* cboDrukarka) {
    if (X.drukowanie)
        return;
    if (!saLinie()) {
        komunikat(QStringLiteral("Brak linii do wydruku."), QMessageBox::NoIcon, QMessageBox::Ok,
                  glowne);
        return;
    }
    Przebieg p;
    p.glowne = glowne;
    p.liczbaLinii = X.liczbaLinii;
    p.zaznaczenia = X.zaznaczenia;
    wydrukuj(p, cboDrukarka);
}

void drukujTekst(QWidget* glowne, QComboBox* cboDrukarka, int32_t liczba, LiniaWydruku linia,
                 const QString& nazwaPliku, RysunekWydruku rysunek) {
    if (X.drukowanie)
        return;
    Przebieg p;
    p.glowne = glowne;
    p.liczbaLinii = liczba;
    p.linia = std::move(linia);
    p.nazwaPliku = nazwaPliku;
    p.rysunek = std::move(rysunek);
    wydrukuj(p, cboDrukarka);
}

QString plikDoZapisu(QWidget* glowne, const QString& rodzaj, const QString& nazwa,
                     bool pytajONadpisanie) {
    QFileDialog plik(glowne);
    plik.setObjectName(QStringLiteral("Plik"));
    plik.setAcceptMode(QFileDialog::AcceptSave);
    plik.setFileMode(QFileDialog::AnyFile);
    plik.setNameFilters({rodzaj, QStringLiteral("Wszystkie pliki (*.*)")});
    plik.setOption(QFileDialog::DontConfirmOverwrite, !pytajONadpisanie);
    // Opens where the user saved last in this run (a print, an export, a summary).
    static QString ostatniKatalog;
    if (!ostatniKatalog.isEmpty() && QFileInfo(ostatniKatalog).isDir())
        plik.setDirectory(ostatniKatalog);
    plik.selectFile(nazwa);
    if (plik.exec() != QDialog::Accepted || plik.selectedFiles().isEmpty())
        return {};
    const QString wybrany = plik.selectedFiles().constFirst();
    ostatniKatalog = QFileInfo(wybrany).absolutePath();
    return wybrany;
}

bool drukujPdf(QWidget* glowne, const QString& sciezka, std::optional<TekstWydruku> tekst) {
    if (X.drukowanie)
        return false;
    if (!tekst && !saLinie()) {
        komunikat(QStringLiteral("Brak linii do wydruku."), QMessageBox::NoIcon, QMessageBox::Ok,
                  glowne);
        return false;
    }
    X.drukowanie = true;
    Przebieg p;
    p.glowne = glowne;
    if (tekst) {
        p.liczbaLinii = tekst->liczba;
        p.linia = std::move(tekst->linia);
        p.rysunek = std::move(tekst->rysunek);
    } else {
        p.liczbaLinii = X.liczbaLinii;
        p.zaznaczenia = X.zaznaczenia;
    }
    p.tytulPostepu = QStringLiteral("Zapisywanie pliku PDF...");
    if (ustawPdf(p, sciezka))
        drukujLinie(p);
    zakonczWydruk(p);
    X.drukowanie = false;
    return p.gotowe;
}
