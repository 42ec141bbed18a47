/*
 * Sets up each viewer test and its helpers. SetUp resets the fake engine and the global settings X
 * so they point at a fresh temporary folder. TearDown checks that every queued message-box answer
 * was used. The helpers build archive files and a help page in that folder, filter the engine's
 * recorded calls and start the main window.
 */
#include "vidora_fixture.h"

#include "modal.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

void VidoraTest::SetUp() {
    ASSERT_TRUE(katalog.isValid());
    FAKE_Reset();
    // X is replaced whole, so no setting from an earlier test carries over.
    X = XZmienne{};
    X.katalogStartowy = katalog.path();
    X.bibliotekaRaportu = QStringLiteral(FAKE_VORLIB);
    X.czasPowitania = 0;
    // The process id keeps the server name apart between test processes that run at the same time.
    X.serwerKolvara = QStringLiteral("vidora-test-%1").arg(QCoreApplication::applicationPid());
}

void VidoraTest::TearDown() {
    EXPECT_TRUE(kvtest::allModalsAnswered());
}

QString VidoraTest::dodajOdczyt(const QString& dzien, const QString& plik,
                                const QByteArray& tresc) {
    const QString dir = katalog.filePath(QStringLiteral("KOLVEX.ARC/") + dzien);
    QDir().mkpath(dir);
    const QString sciezka = dir + u'/' + plik;
    QFile f(sciezka);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(tresc);
    return sciezka;
}

QString VidoraTest::zrobStronePomocy() {
    QDir().mkpath(katalog.filePath(QStringLiteral("HTML")));
    QFile strona(katalog.filePath(QStringLiteral("HTML/VIDORA.HTM")));
    EXPECT_TRUE(strona.open(QIODevice::WriteOnly));
    // The page stays empty, since it is closed when strona leaves scope.
    return strona.fileName();
}

QStringList VidoraTest::wywolania(const QString& prefix) const {
    QStringList out;
    for (int i = 0; i < FAKE_CallCount(); ++i) {
        const QString c = QFile::decodeName(FAKE_Call(i));
        // The added space stops prefix "R" from matching a call such as "RX …".
        if (prefix.isEmpty() || c.startsWith(prefix + u' '))
            out << c;
    }
    return out;
}

std::unique_ptr<frmRoot> VidoraTest::uruchom(const QString& argument) {
    auto okno = std::make_unique<frmRoot>();
    if (!okno->Form_Load(argument))
        return nullptr;
    okno->show();
    okno->Form_Activate();
    return okno;
}

std::shared_ptr<Komunikat> odpowiedz(const QString& button) {
    auto k = std::make_shared<Komunikat>();
    // The lambda holds its own copy of k, so the record outlives this call until the modal
    // appears.
    kvtest::answerNextModal(button, [k](QWidget* w) {
        k->byl = true;
        k->tytul = w->windowTitle();
        if (auto* box = qobject_cast<QMessageBox*>(w)) {
            k->tekst = box->text();
            k->ikona = box->icon();
        }
    });
    return k;
}
