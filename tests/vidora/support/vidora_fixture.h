#pragma once
// A viewer in a folder of its own: the stand-in engine, an archive made on demand.

#include "Lista.h"
#include "XZmienne.h"
#include "fakevorlib.h"
#include "frmRoot.h"

#include <QMessageBox>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>
#include <memory>

class VidoraTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    QString folder() const { return katalog.path(); }
    // Makes KOLVEX.ARC/dzien/plik with the given lines; answers its path.
    QString dodajOdczyt(const QString& dzien, const QString& plik,
                        const QByteArray& tresc = "linia\r\n");
    // The engine's recorded calls that begin with prefix ("I", "R", "F", "C").
    QStringList wywolania(const QString& prefix = {}) const;
    // A started main window; nullptr when start-up ended the program.
    std::unique_ptr<frmRoot> uruchom(const QString& argument = {});

    // Makes HTML/VIDORA.HTM in the program folder; answers its path.
    QString zrobStronePomocy();

    QTemporaryDir katalog;
};

// Stands in for the desktop's viewer of file links (F1, the About window's link):
// register with QDesktopServices::setUrlHandler(..., "otworz").
class Przegladarka : public QObject {
    Q_OBJECT
public:
    QList<QUrl> otwarte;
public Q_SLOTS:
    void otworz(const QUrl& url) { otwarte << url; }
};

// What the next message box showed.
struct Komunikat {
    QString tekst;
    QString tytul;
    QMessageBox::Icon ikona = QMessageBox::NoIcon;
    bool byl = false;
};
// Presses button in the next message box and keeps what it showed.
std::shared_ptr<Komunikat> odpowiedz(const QString& button = QStringLiteral("OK"));
