#pragma once
// Status codes of file operations and of the report engine turned into messages.

#include <QMessageBox>
#include <QString>
#include <cstdint>

namespace kv {
struct FileResult;
}

// True when kod is a file error; with pokaz set its message is shown.
bool pokazStatusPliku(uint8_t kod, const QString& nazwaPliku, const QString& dopisek, bool pokaz);
// True when kod is an engine error; with pokaz set its message is shown.
bool pokazStatusRaportu(uint8_t kod, const QString& nazwaPliku, const QString& dopisek, bool pokaz);

// A modal message box titled with the program name; answers the button pressed.
QMessageBox::StandardButton komunikat(const QString& tekst,
                                      QMessageBox::Icon ikona = QMessageBox::NoIcon,
                                      QMessageBox::StandardButtons przyciski = QMessageBox::Ok,
                                      QWidget* rodzic = nullptr);

// The file-status code of a failed checked write (kv::AtomicFile): a full disk
// 61, no rights 75, a missing folder 76, a device fault 57, any other 1; 0 when
// the write succeeded.
uint8_t kodPliku(const kv::FileResult& wynik);
