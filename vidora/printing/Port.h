#pragma once
// A printer port written in text mode: opened without waiting, written with a
// time limit, so that a printer that is off or offline cannot freeze the window.

#include <QByteArray>
#include <QString>
#include <functional>

class Port {
public:
    Port() = default;
    Port(const Port&) = delete;
    Port& operator=(const Port&) = delete;
    ~Port() { zamknij(); }

    // Opens a device or a file (a file is created or emptied when utworz is set).
    // False when it cannot be opened.
    bool otworz(const QString& sciezka, bool utworz);
    // Writes every byte. While the port takes nothing, czekaj runs every few
    // milliseconds (false from it stops the write); after limitMs without a byte
    // taken, or on an error of the port, the answer is false.
    bool zapisz(const QByteArray& dane, int limitMs, const std::function<bool()>& czekaj);
    void zamknij();

    // The device of the parallel port LPT1-LPT3 (numer 1-3) on this system.
    static QString urzadzenie(int numer);

private:
    int fd = -1;
    class QFile* plik = nullptr;
};
