#pragma once
// Answers the dialogs of a print in order, as a person would: the port dialog,
// Save As, the count question and the messages. The progress window is left to
// the test.

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <deque>
#include <functional>

class QTimer;
class QWidget;

class Dialogi : public QObject {
public:
    Dialogi();
    ~Dialogi() override;

    // The next dialog gets krok; its text (message boxes) is kept in teksty.
    void dalej(std::function<void(QWidget*)> krok);
    // Message boxes: press this button ("Yes", "No", "OK").
    void przycisk(const QString& nazwa);
    // Save As: types the name and presses Save; an empty name cancels.
    void zapiszJako(const QString& sciezka);
    // The port dialog: chooses option (-1 leaves it), types tekst (when not null)
    // and presses the named button ("cmdDrukuj", "cmdAnuluj"), or "zamknij" for the
    // close box and "Esc" for the Esc key.
    void port(int opcja, const QString& tekst, const QString& jak);

    bool wszystkie() const { return kroki.empty(); }

    QStringList teksty;  // texts of the message boxes, in order
    QStringList tytuly;  // their titles
    QString tekstPortu;  // txtLpt as the port dialog showed it
    int opcjaPortu = -1; // the option the port dialog showed

private:
    void tik();
    std::deque<std::function<void(QWidget*)>> kroki;
    QPointer<QWidget> ostatni;
    QTimer* zegar;
};

// Runs fn (once) when a window named nazwa is shown, from the event loop.
void naPokazanie(const QString& nazwa, std::function<void(QWidget*)> fn);
