// A tariff in the viewer, on the real report engine: set in VIDORA.INI or chosen
// in the summary window, it prices the IP Office readouts' calls in the summary,
// its CSV and the report's CSV; a bad file is refused whole with the engine's
// reason; the choice survives a restart.
#include "Raport.h"
#include "dialogi.h"
#include "frmPliki.h"
#include "frmZestawienie.h"
#include "ipoffice_taryfa.h"
#include "kvtext.h"
#include "vidora_fixture.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>
#include <QTreeWidget>

#include <map>

namespace {

void zapisz(const QString& sciezka, const QByteArray& dane) {
    QFile f(sciezka);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(dane);
}

QByteArray tresc(const QString& sciezka) {
    QFile f(sciezka);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<brak>");
}

// The Koszt column by extension, "Razem" included, as the table shows it.
std::map<QString, QString> kosztyWgWewnetrznych(frmZestawienie& z) {
    z.cboPodzial->setCurrentIndex(VRL_BY_EXTENSION);
    std::map<QString, QString> koszty;
    const QAbstractItemModel* m = z.lstZestawienie->model();
    for (int w = 0; w < m->rowCount(); ++w)
        koszty[m->index(w, kolKlucz).data().toString()] = m->index(w, kolKoszt).data().toString();
    return koszty;
}

const std::map<QString, QString> bezTaryfy = {{QStringLiteral("201"), QString()},
                                              {QStringLiteral("202"), QString()},
                                              {QStringLiteral("203"), QStringLiteral("1,23")},
                                              {QStringLiteral("Razem"), QStringLiteral("1,23")}};
const std::map<QString, QString> zTaryfa = {{QStringLiteral("201"), QStringLiteral("5,38")},
                                            {QStringLiteral("202"), QStringLiteral("0,17")},
                                            {QStringLiteral("203"), QStringLiteral("1,23")},
                                            {QStringLiteral("Razem"), QStringLiteral("6,78")}};

} // namespace

class Taryfa : public VidoraTest {
protected:
    void SetUp() override {
        VidoraTest::SetUp();
        X.bibliotekaRaportu = QStringLiteral(REAL_VORLIB);
        dodajOdczyt(QStringLiteral("20260105"), QStringLiteral("120000.DAT"),
                    QByteArray::fromStdString(ipoffice::firstDay()));
        dodajOdczyt(QStringLiteral("20260106"), QStringLiteral("090000.DAT"),
                    QByteArray::fromStdString(ipoffice::secondDay()));
        taryfa = sciezka(QStringLiteral("taryfa.csv"));
        zapisz(taryfa, ipoffice::tariff);
        zla = sciezka(QStringLiteral("zla.csv"));
        zapisz(zla, "prefiks;nazwa;opłata;cena;pierwsza;kolejna\r\n6;Komórkowe;0;0,2x;60;1\r\n");
    }
    QString sciezka(const QString& nazwa) const { return QDir(folder()).filePath(nazwa); }
    QString ini() const { return sciezka(QStringLiteral("VIDORA.INI")); }

    // The viewer with both readouts chosen in the readout window; komunikaty:
    // the messages start-up shows, answered OK.
    void start(int komunikaty = 0) {
        Dialogi d;
        for (int i = 0; i < komunikaty; ++i)
            d.przycisk(QStringLiteral("OK"));
        okno = uruchom();
        ASSERT_TRUE(okno);
        d.dalej([](QWidget* w) {
            ASSERT_EQ(w->objectName(), QStringLiteral("frmPliki"));
            auto* pliki = static_cast<frmPliki*>(w);
            pliki->lstOdczyty->selectAll();
            pliki->cmdPrzenies[0]->click();
            pliki->cmdOk->click();
        });
        okno->cmdOdczytaj->click();
        EXPECT_TRUE(d.wszystkie());
        startowe = d.teksty;
        ASSERT_EQ(X.odczytyWybrane.size(), 2);
    }
    frmZestawienie& zestawienie() {
        frmZestawienie* z = okno->oknoZestawienia();
        z->show();
        return *z;
    }
    // The tariff file chosen in the summary's open dialog; the messages that follow answered OK.
    QStringList wybierz(frmZestawienie& z, const QString& plik, int komunikaty = 0) {
        Dialogi d;
        d.dalej([plik](QWidget* w) {
            auto* dialog = qobject_cast<QFileDialog*>(w);
            ASSERT_TRUE(dialog);
            EXPECT_EQ(dialog->nameFilters().value(0), QStringLiteral("Taryfa (*.csv)"));
            dialog->selectFile(plik);
            dialog->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"))
                ->button(QDialogButtonBox::Open)
                ->click();
        });
        for (int i = 0; i < komunikaty; ++i)
            d.przycisk(QStringLiteral("OK"));
        z.cmdTaryfa->click();
        EXPECT_TRUE(d.wszystkie());
        return d.teksty;
    }
    void zamknij() {
        Dialogi d;
        d.przycisk(QStringLiteral("Yes"));
        okno->close();
        EXPECT_TRUE(okno->zakonczony());
        okno.reset();
    }
    // The report saved as CSV from the main window's export menu.
    QByteArray csvRaportu() {
        const QString cel = sciezka(QStringLiteral("raport.csv"));
        QFile::remove(cel);
        Dialogi d;
        d.zapiszJako(cel);
        d.przycisk(QStringLiteral("OK"));
        okno->cmdEksport->menu()->findChild<QAction*>(QStringLiteral("mnuEksportCSV"))->trigger();
        EXPECT_TRUE(d.wszystkie());
        return tresc(cel);
    }

    std::unique_ptr<frmRoot> okno;
    QString taryfa, zla;
    QStringList startowe;
};

// [TARYFA] prices the calls at start-up: the summary's sums by extension are
// those worked by hand, marked as partly computed; the report's CSV says which
// costs came from the tariff.
TEST_F(Taryfa, TariffFromTheSettingsPricesTheSummary) {
    zapisz(ini(), kv::toAnsi(QStringLiteral("[TARYFA]=") + taryfa + QStringLiteral("\r\n")));
    start();
    EXPECT_TRUE(startowe.isEmpty()) << startowe.join(u'|').toStdString();
    frmZestawienie& z = zestawienie();
    EXPECT_EQ(kosztyWgWewnetrznych(z), zTaryfa);
    EXPECT_EQ(z.lstZestawienie->model()->headerData(kolKoszt, Qt::Horizontal).toString(),
              QStringLiteral("Koszt *"));
    EXPECT_TRUE(z.lblTaryfa->text().contains(QDir::toNativeSeparators(taryfa)))
        << z.lblTaryfa->text().toStdString();
    EXPECT_TRUE(z.cmdBezTaryfy->isEnabled());
    z.hide();

    const QString csv = QString::fromUtf8(csvRaportu());
    EXPECT_EQ(csv.count(QStringLiteral(";taryfa")), 5) << csv.toStdString();
    EXPECT_EQ(csv.count(QStringLiteral(";centrala")), 1) << csv.toStdString();
    EXPECT_TRUE(csv.contains(QStringLiteral(";4,70;"))) << csv.toStdString();
    // The report line shows the mark before the computed amount.
    QString ekran;
    for (int32_t i = 0; i < X.liczbaLinii; ++i) {
        QByteArray l;
        ASSERT_EQ(Raport::GetReportLine(X.uchwytRaportu, l, i), VRL_OK);
        ekran += kv::fromAnsi(l) + u'\n';
    }
    EXPECT_TRUE(ekran.contains(QStringLiteral("*    4,70"))) << ekran.toStdString();
}

// Chosen in the summary, a tariff reprices the loaded readouts at once (the
// rule for every call too), is kept in VIDORA.INI and is used after a restart;
// "Bez taryfy" takes it off again.
TEST_F(Taryfa, FileChoiceRepricesAndSurvivesARestart) {
    start();
    frmZestawienie& z = zestawienie();
    EXPECT_EQ(kosztyWgWewnetrznych(z), bezTaryfy);
    EXPECT_FALSE(z.cmdBezTaryfy->isEnabled());
    EXPECT_EQ(wybierz(z, taryfa), QStringList());
    EXPECT_EQ(kosztyWgWewnetrznych(z), zTaryfa);
    // The main window's totals follow: 6,78 in all.
    EXPECT_TRUE(okno->lblSumy->toolTip().contains(QStringLiteral("6,78")))
        << okno->lblSumy->toolTip().toStdString();

    z.chkTaryfaKazde->click();
    EXPECT_EQ(kosztyWgWewnetrznych(z)[QStringLiteral("203")], QStringLiteral("2,50"));
    z.chkTaryfaKazde->click();
    EXPECT_EQ(kosztyWgWewnetrznych(z), zTaryfa);
    z.hide();
    zamknij();
    EXPECT_TRUE(tresc(ini()).contains(kv::toAnsi(QStringLiteral("\r\n[TARYFA]=") + taryfa +
                                                 QStringLiteral("\r\n[TARYFA_KAZDE]=0\r\n"))))
        << tresc(ini()).toStdString();

    X = XZmienne{};
    VidoraTest::SetUp();
    X.bibliotekaRaportu = QStringLiteral(REAL_VORLIB);
    start();
    frmZestawienie& po = zestawienie();
    EXPECT_EQ(kosztyWgWewnetrznych(po), zTaryfa);
    po.cmdBezTaryfy->click();
    EXPECT_EQ(kosztyWgWewnetrznych(po), bezTaryfy);
    EXPECT_EQ(po.lstZestawienie->model()->headerData(kolKoszt, Qt::Horizontal).toString(),
              QStringLiteral("Koszt"));
    po.hide();
    zamknij();
    EXPECT_TRUE(tresc(ini()).contains("\r\n[TARYFA]=\r\n")) << tresc(ini()).toStdString();
}

// A bad line refuses the whole file with the engine's words, which name the
// line: at start-up the viewer goes on without a tariff, and a bad file chosen
// later leaves the tariff in use and its costs as they were.
TEST_F(Taryfa, BadTariffIsRefusedWhole) {
    zapisz(ini(), kv::toAnsi(QStringLiteral("[TARYFA]=") + zla + QStringLiteral("\r\n")));
    start(1);
    ASSERT_EQ(startowe.size(), 1);
    EXPECT_TRUE(startowe[0].contains(QStringLiteral("Linia 2: zła cena za minutę \"0,2x\".")))
        << startowe[0].toStdString();
    frmZestawienie& z = zestawienie();
    EXPECT_EQ(kosztyWgWewnetrznych(z), bezTaryfy);
    EXPECT_TRUE(z.lblTaryfa->text().contains(QStringLiteral("bez taryfy")));

    EXPECT_EQ(wybierz(z, taryfa), QStringList());
    const QStringList odmowa = wybierz(z, zla, 1);
    ASSERT_EQ(odmowa.size(), 1);
    EXPECT_TRUE(odmowa[0].contains(QStringLiteral("Linia 2"))) << odmowa[0].toStdString();
    EXPECT_EQ(kosztyWgWewnetrznych(z), zTaryfa);
    EXPECT_EQ(X.ustawienia.tekst(KluczINI::Taryfa), taryfa);
    z.hide();
}
