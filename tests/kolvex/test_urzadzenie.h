#pragma once
// Fixture of the device-operation tests: the real device library against
// kolvar-sim on a pseudo-terminal, and an answerer that records and closes
// every dialog the operation shows.

#include "kolvex_test.h"
#include "simfixture.h"

#include "diaBlad.h"
#include "diaInformacja.h"
#include "diaOkienkoDecyzyjne.h"
#include "diaProgressBar.h"
#include "diaPytanie.h"

#include <QApplication>
#include <QDirIterator>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <memory>

// Answers the device manager's modal dialogs while an operation runs: the
// error and information dialogs with OK (their texts are kept, "B:" or "I:"
// first), any other with the button set for it (its objectName is kept).
class Odpowiadacz {
public:
    QStringList teksty;
    QMap<QString, QString> przyciski; // dialog objectName -> button to press
    std::function<void(QWidget*)> przedNacisnieciem;
    std::function<void()> przyBledzie; // runs when an error dialog shows

    Odpowiadacz() {
        QObject::connect(&timer_, &QTimer::timeout, [this] { krok(); });
        timer_.start(2);
    }

private:
    QTimer timer_;

    QPointer<QWidget> obslugiwany;

    // The button is pressed from an event of its own: a press that opens a
    // further dialog must not run inside this timer's handler, which Qt does
    // not re-enter.
    void nacisnij(QWidget* m, const QString& przycisk) {
        obslugiwany = m;
        QTimer::singleShot(0, m, [this, m, przycisk] {
            kvtest::pressButton(m, przycisk);
            obslugiwany = nullptr;
        });
    }

    void krok() {
        QWidget* m = QApplication::activeModalWidget();
        if (!m || !m->isVisible() || m == obslugiwany)
            return;
        const QString nazwa = m->objectName();
        if (nazwa == u"diaBlad") {
            teksty << QStringLiteral("B:") +
                          m->findChild<QLabel*>(QStringLiteral("lblRodzajBledu"))->text();
            if (przyBledzie)
                przyBledzie();
            nacisnij(m, QStringLiteral("cmdOK"));
        } else if (nazwa == u"diaInformacja") {
            teksty << QStringLiteral("I:") +
                          m->findChild<QLabel*>(QStringLiteral("lblTrescInformacji"))->text();
            nacisnij(m, QStringLiteral("OKButton"));
        } else if (przyciski.contains(nazwa)) {
            teksty << nazwa;
            obslugiwany = m;
            if (przedNacisnieciem)
                przedNacisnieciem(m);
            if (m->isVisible())
                nacisnij(m, przyciski.value(nazwa));
            else
                obslugiwany = nullptr; // closed by the inspection (a key press)
        }
    }
};

class UrzadzenieTest : public KolvexTest {
protected:
    std::unique_ptr<kvtest::SimFixture> sim;
    std::unique_ptr<Odpowiadacz> dialogi;

    void SetUp() override {
        KolvexTest::SetUp();
        basZmienne.katalogProgramu = QStringLiteral(KV_BIN_DIR);
        basZmienne.numerPortu = 1;
        basZmienne.indeksPredkosci = 4;
        dialogi = std::make_unique<Odpowiadacz>();
    }

    void TearDown() override {
        zamknijPolaczenie();
        dialogi.reset();
        KolvexTest::TearDown();
        sim.reset();
    }

    void uruchomSym(kvtest::SimOptions opcje = {}) {
        opcje.libRetries = opcje.libRetries < 0 ? 1 : opcje.libRetries;
        sim = std::make_unique<kvtest::SimFixture>(opcje);
        ASSERT_TRUE(sim->started()) << sim->error().toStdString();
    }

    QString cel() const { return wRoboczym(QStringLiteral("KOLVEX.DAT")); }
    QString kopia() const { return wRoboczym(QStringLiteral("kolvex.bak")); }
    QString tymczasowy() const { return wRoboczym(QStringLiteral("KOLVTEMP.$$$")); }

    // Archive files, sorted by path.
    QStringList archiwa() const {
        QStringList pliki;
        QDirIterator it(wRoboczym(QStringLiteral("KOLVEX.ARC")), QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            pliki << it.next();
        pliki.sort();
        return pliki;
    }

    QString rsl() const { return kv::fromAnsi(czytaj(wRoboczym(QStringLiteral("kolvex.rsl")))); }
};
