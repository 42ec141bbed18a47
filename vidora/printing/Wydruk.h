#pragma once
// Printing the report lines under the current filter: the marked ones, or all of
// them when none is marked, to an installed printer, to a port in text mode or to
// an ASCII file.

#include <QByteArray>
#include <QFont>
#include <QString>
#include <cstdint>
#include <functional>
#include <optional>

class QComboBox;
class QPainter;
class QRectF;
class QWidget;

// The Click of "&Drukuj": glowne is the main window, cboDrukarka its printer list.
void drukujRaport(QWidget* glowne, QComboBox* cboDrukarka);

// Line n (0-based) of a text to print, Windows-1250, into linia; answers an engine
// status, 0 when the line is there.
using LiniaWydruku = std::function<uint8_t(int32_t n, QByteArray& linia)>;
// A picture to go with a text (the summary's charts), drawn into the area given.
using RysunekWydruku = std::function<void(QPainter& p, const QRectF& obszar)>;
// Prints liczba lines of another text (a summary) through the target chosen in
// cboDrukarka, with the same question, progress, pages and footer as the report;
// nazwaPliku is the name proposed for an ASCII file. On a printer the picture,
// when given, gets a page of its own after the lines; a port and an ASCII file
// take text only.
void drukujTekst(QWidget* glowne, QComboBox* cboDrukarka, int32_t liczba, LiniaWydruku linia,
                 const QString& nazwaPliku, RysunekWydruku rysunek = {});
// Another text than the report, for a PDF: its lines and the picture that gets
// a page of its own after them.
struct TekstWydruku {
    int32_t liczba = 0;
    LiniaWydruku linia;
    RysunekWydruku rysunek;
};

// The pages as the printer would get them, into a PDF file (A4): the report's
// marked lines (all when none is marked), or the text given. True once the file
// is complete and in its place; a failure is told and leaves an old file as it was.
bool drukujPdf(QWidget* glowne, const QString& sciezka, std::optional<TekstWydruku> tekst = {});

// The filter result holds a line (filtering for nothing leaves a count of 1).
bool saLinie();

// Save As for a report file of a kind ("Plik raportu (*.txt)") with a proposed
// name; empty when cancelled.
QString plikDoZapisu(QWidget* glowne, const QString& rodzaj, const QString& nazwa,
                     bool pytajONadpisanie);

// Page geometry on a printer, in rows of 1/6 inch.
struct GeometriaStrony {
    int liniiNaStronie = 0;  // printable height in whole rows
    double krok = 0;         // line step: text height plus 0.2
    int liniiNaKartce = 0;   // report lines on one page
    double wierszStopki = 0; // row of the page line and of the closing footer
};

// The geometry for a printable height and a text height (both in rows); false when
// such a page cannot hold a report line above its page line.
bool geometriaStrony(int liniiNaStronie, double wysokoscTekstu, GeometriaStrony& g);
// Pages for that many lines, with the same geometry as the printing loop.
int liczbaStron(int linie, int liniiNaKartce);

// The print font at 9 points: the named one; where the system lacks it, a
// fixed-pitch face, so that the columns of the report stay aligned on paper.
QFont czcionkaDrukarki();

// The closing footer: the web address of VIDORA.INI's [WWW], or the program's
// name and version when there is none.
QString tekstStopki();
