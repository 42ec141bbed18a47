/*
 * Answers a test's modal dialogs from a queue of steps. A 5 ms timer polls for the active modal
 * widget and gives each newly seen one the oldest queued step, so steps must be queued before the
 * code that opens the dialogs runs; each modal's own event loop keeps the timer firing. ostatni
 * remembers the widget already answered, so a dialog still on screen does not take a second step.
 * Message box texts and titles are recorded before their step runs. naPokazanie works differently:
 * an application-wide event filter runs a callback once when a widget with a given name is shown.
 */
#include "dialogi.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

// Created started, so polling runs for the whole life of the object, including inside every nested
// modal loop.
Dialogi::Dialogi() : zegar(new QTimer(this)) {
    connect(zegar, &QTimer::timeout, this, &Dialogi::tik);
    zegar->start(5);
}

Dialogi::~Dialogi() = default;

void Dialogi::dalej(std::function<void(QWidget*)> krok) {
    kroki.push_back(std::move(krok));
}

// Forgets the answered widget once it is hidden; QPointer also clears it if the widget is deleted.
void Dialogi::tik() {
    if (ostatni && !ostatni->isVisible())
        ostatni = nullptr;
    QWidget* w = QApplication::activeModalWidget();
    // The progress window is modal too but is left to the test, so it must not use up a step meant
    // for the next dialog.
    if (!w || !w->isVisible() || w == ostatni || kroki.empty() ||
        w->objectName() == QLatin1String("frmProgress"))
        return;
    ostatni = w;
    // The step is removed before it runs: a click inside it can open the next modal at once, and
    // tik then runs again from that modal's loop and must find the following step.
    auto krok = std::move(kroki.front());
    kroki.pop_front();
    if (auto* box = qobject_cast<QMessageBox*>(w)) {
        teksty << box->text();
        tytuly << box->windowTitle();
    }
    krok(w);
}

// Button texts are compared with '&' removed, so "&Yes" matches "Yes". When nothing matches, the
// box is rejected so its loop ends and the test goes on.
void Dialogi::przycisk(const QString& nazwa) {
    dalej([nazwa](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        ASSERT_TRUE(box) << w->objectName().toStdString();
        for (QAbstractButton* b : box->buttons()) {
            if (b->text().remove(u'&') == nazwa) {
                b->click();
                return;
            }
        }
        ADD_FAILURE() << "no button " << nazwa.toStdString();
        box->reject();
    });
}

// Drives Qt's widget-based file dialog through its child objects buttonBox and fileNameEdit; an
// empty path presses Cancel.
void Dialogi::zapiszJako(const QString& sciezka) {
    dalej([sciezka](QWidget* w) {
        auto* plik = qobject_cast<QFileDialog*>(w);
        ASSERT_TRUE(plik) << w->objectName().toStdString();
        auto* przyciski = plik->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
        ASSERT_TRUE(przyciski);
        if (sciezka.isEmpty()) {
            przyciski->button(QDialogButtonBox::Cancel)->click();
            return;
        }
        auto* nazwa = plik->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_TRUE(nazwa);
        nazwa->setText(sciezka);
        przyciski->button(QDialogButtonBox::Save)->click();
    });
}

// Records txtLpt and the checked optLPT(0..3) before any change, so the test can check what the
// dialog showed on opening.
void Dialogi::port(int opcja, const QString& tekst, const QString& jak) {
    dalej([this, opcja, tekst, jak](QWidget* w) {
        ASSERT_EQ(w->objectName(), QStringLiteral("frmOpcje_Drukarki"));
        tekstPortu = w->findChild<QLineEdit*>(QStringLiteral("txtLpt"))->text();
        for (int i = 0; i < 4; ++i) {
            if (w->findChild<QRadioButton*>(QStringLiteral("optLPT(%1)").arg(i))->isChecked())
                opcjaPortu = i;
        }
        if (opcja >= 0)
            w->findChild<QRadioButton*>(QStringLiteral("optLPT(%1)").arg(opcja))->click();
        if (!tekst.isNull())
            w->findChild<QLineEdit*>(QStringLiteral("txtLpt"))->setText(tekst);
        if (jak == QLatin1String("zamknij"))
            w->close();
        else if (jak == QLatin1String("Esc"))
            QTest::keyClick(w, Qt::Key_Escape);
        else
            w->findChild<QAbstractButton*>(jak)->click();
    });
}

namespace {
class Obserwator : public QObject {
public:
    Obserwator(QString n, std::function<void(QWidget*)> f) : nazwa(std::move(n)), fn(std::move(f)) {
        qApp->installEventFilter(this);
    }
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::Show && o->objectName() == nazwa && o->isWidgetType()) {
            auto* w = static_cast<QWidget*>(o);
            // Removed on the first match, so fn runs once even if the widget is shown again.
            qApp->removeEventFilter(this);
            // Deferred with w as the context object: fn runs after the show has finished, and Qt
            // drops the call if w is destroyed first.
            QTimer::singleShot(0, w, [f = fn, w]() { f(w); });
            deleteLater();
        }
        // Returning false lets the Show event reach the widget as usual.
        return false;
    }
    QString nazwa;
    std::function<void(QWidget*)> fn;
};
} // namespace

// The observer has no parent and deletes itself after firing; if no widget of that name is ever
// shown, it stays installed.
void naPokazanie(const QString& nazwa, std::function<void(QWidget*)> fn) {
    new Obserwator(nazwa, std::move(fn));
}
