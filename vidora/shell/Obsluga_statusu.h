#pragma once
// Status codes of file operations and of the report engine turned into messages.

#include <QMessageBox>
#include <QString>
#include <cstdint>

// True when kod is a file error; with pokaz set its message is shown.
bool pokazStatusPliku(uint8_t kod, const QString& nazwaPliku, const QString& dopisek, bool pokaz);
// True when kod is an engine error; with pokaz set its message is shown.
bool pokazStatusRaportu(uint8_t kod, const QString& nazwaPliku, const QString& dopisek, bool pokaz);

// A modal message box titled with the program name; answers the button pressed.
QMessageBox::StandardButton komunikat(const QString& tekst,
                                      QMessageBox::Icon ikona = QMessageBox::NoIcon,
                                      QMessageBox::StandardButtons przyciski = QMessageBox::Ok,
                                      QWidget* rodzic = nullptr);
