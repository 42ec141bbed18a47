#pragma once
// Common behaviour of the device manager's dialogs: created once and then only
// hidden and shown, a Load step on the first showing (topmost when an
// unattended command runs), fixed size, and an automatic answer without a display.

#include <QDialog>
#include <QStyle>

class QAbstractButton;
class QLabel;
class QPushButton;

// A style's standard picture at the size asked, enlarged where the style has it only smaller.
QPixmap obrazStylu(const QStyle* styl, QStyle::StandardPixmap ikona, int bok);

// A button named as its control, with its tool tip and F1 help.
QPushButton* przyciskKolvex(QWidget* rodzic, const QString& nazwa, const QString& tekst,
                            const QString& podpowiedz = {});

class OknoKolvex : public QDialog {
public:
    explicit OknoKolvex(QWidget* parent = nullptr);

    // Runs Form_Load the first time only.
    void zaladujRaz();
    // Shows the window modally and waits; without a display prints its text on
    // standard error and presses przyciskBezEkranu() instead.
    int pokazModalnie();
    void pokazNiemodalnie();

protected:
    // Load handler; by default makes the window topmost when naWierzchu is set.
    virtual void Form_Load();
    // The button a person would most safely press (default or cancel button).
    virtual QAbstractButton* przyciskBezEkranu() = 0;
    // What is printed without a display: the caption and the labels' texts.
    virtual QString tekstBezEkranu() const;
    // Keeps Esc from closing the window by itself: it presses the cancel button.
    void reject() override;
    void closeEvent(QCloseEvent* e) override;
    // No close box, no minimise or maximise box.
    void bezPrzyciskowRamki();
    // The close box acts as przyciskBezEkranu(), in every window that has
    // such a button (a close box that does nothing only puzzles); kept for
    // the windows that say so themselves.
    void zamykaniePrzyciskiem() { zamykaniePrzyciskiem_ = true; }
    QLabel* etykieta(const QString& nazwa, const QString& tekst = {});
    QLabel* obrazek(QStyle::StandardPixmap ikona);
    // The message layout: a picture beside the text, the buttons centred below.
    void ulozKomunikat(QStyle::StandardPixmap ikona, QWidget* tresc,
                       std::initializer_list<QPushButton*> przyciski);

private:
    bool zaladowany_ = false;
    bool zamykaniePrzyciskiem_ = true;
};
