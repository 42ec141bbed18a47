#pragma once
// Export of the report lines under the current filter for other programs: the
// marked lines, or all of them when none is marked (as a print takes them), as
// CSV for a spreadsheet (the format of vrl-report --csv) or as the printer's
// pages in a PDF file.

class QString;
class QWidget;

// "Plik CSV..." and "Plik PDF...": Save As, then the file.
void eksportujCsv(QWidget* glowne);
void eksportujPdf(QWidget* glowne);

// Writes the CSV file; true once it is complete and in its place. A failure is
// told and leaves an old file as it was.
bool zapiszCsv(const QString& sciezka);
