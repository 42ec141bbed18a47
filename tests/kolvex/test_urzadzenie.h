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

    Odpowiadacz() {
        QObject::connect(&timer_, &QTimer::timeout, [this] { krok(); });
        timer_.start(2);
    }

private:
    QTimer timer_;

    void krok() {
        QWidget* m = QApplication::activeModalWidget();
        if (!m || !m->isVisible())
            return;
        const QString nazwa = m->objectName();
        if (nazwa == u"diaBlad") {
            teksty << QStringLiteral("B:") +
                          m->findChild<QLabel*>(QStringLiteral("lblRodzajBledu"))->text();
            kvtest::pressButton(m, QStringLiteral("cmdOK"));
        } else if (nazwa == u"diaInformacja") {
            teksty << QStringLiteral("I:") +
                          m->findChild<QLabel*>(QStringLiteral("lblTrescInformacji"))->text();
            kvtest::pressButton(m, QStringLiteral("OKButton"));
        } else if (przyciski.contains(nazwa)) {
            teksty << nazwa;
            if (przedNacisnieciem)
                przedNacisnieciem(m);
            kvtest::pressButton(m, przyciski.value(nazwa));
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
