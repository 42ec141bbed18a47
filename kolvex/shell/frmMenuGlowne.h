#pragma once
// The main window: eight buttons, the keep-alive timer timStay, and the
// start-up sequence of the program (uruchom).

#include <QWidget>

class QPushButton;
class QTimer;

// A command of the command line without any window (under QCoreApplication):
// the folder's lock, the previous-instance test, the command, kolvex.rsl.
void uruchomPolecenie();

class frmMenuGlowne : public QWidget {
public:
    frmMenuGlowne();

    QPushButton* Odczyt;
    QPushButton* Ilosc;
    QPushButton* Kasowanie;
    QPushButton* Przeglad;
    QPushButton* Ustawienia_t;
    QPushButton* Ustawienia_p;
    QPushButton* O_Programie;
    QPushButton* Koniec;
    // Keep-alive, 10000 ms; device operations switch it on once they have a link.
    QTimer* timStay;

    // Start-up: the previous-instance test, the configuration, the command line.
    // True when the main window is shown and the event loop should run; false
    // when the program ends at once (another copy runs, or a command was run).
    static bool uruchom();

    // Button handlers.
    void Odczyt_Click();
    void Ilosc_Click();
    void Kasowanie_Click();
    void Przeglad_Click();
    void Ustawienia_t_Click();
    void Ustawienia_p_Click();
    void O_Programie_Click();
    void Koniec_Click();

protected:
    void closeEvent(QCloseEvent* e) override;
    void changeEvent(QEvent* e) override;
    bool event(QEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

    // True while a device operation (or a dialog that starts one) runs.
    bool operacjaTrwa() const { return operacjaTrwa_; }

private:
    void naprzodDialogi();
    // Runs one device operation: the buttons that would start another are off
    // meanwhile (their clicks, also queued ones, are ignored), and a close of
    // the window asked for meanwhile is carried out afterwards.
    void wykonajOperacje(void (frmMenuGlowne::*operacja)());
    void odczyt();
    void ilosc();
    void kasowanie();
    void przeglad();
    void ustawieniaKolvara();
    void ustawieniaProgramu();
    void koniec();

    bool operacjaTrwa_ = false;
    bool zamknijPoOperacji_ = false;
};

// The working folder's lock (KOLVEX.LCK), taken before the start-up recovery
// and held until the process ends: a copy that cannot take it must not read,
// recover or write there, whatever its temporary folder, user or display.
enum class BlokadaKatalogu {
    Wzieta, // this process holds it (also when it held it already)
    Zajeta, // another copy holds it
    Brak    // no lock file can be made where nothing can be written either
};
BlokadaKatalogu zablokujKatalog(const QString& katalogRoboczy);
// A copy that did not get the folder: with a command, code 01 and why on
// standard error; windowed, the first copy is asked to come to the front.
void drugaKopia(const QString& katalogRoboczy);

// Previous-instance test for the working folder: true when another copy of the
// program runs there (it is asked to raise its window). Otherwise this process
// starts answering such requests and false is returned.
bool innaKopiaDziala(const QString& katalogRoboczy);
// Name of the local server of a copy running in that working folder.
QString nazwaSerweraInstancji(const QString& katalogRoboczy);
