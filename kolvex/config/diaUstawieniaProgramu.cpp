/*
 * Builds the program-settings dialog and handles its actions. The configuration code reads and
 * writes its controls through pokazKonfiguracje and ustawieniaZOkna. Zapisz saves through
 * zapiszKonfiguracje and then drops any open connection handle; Ignoruj and the close box only
 * hide the window. Choosing a file in the working-folder list puts its name into txtNazwaZbioru,
 * but names that look like programs or system files go through the decision dialog first. The
 * viewer field is filled through a file chooser that is created on first use and kept in
 * CommonDialog.
 */
#include "diaUstawieniaProgramu.h"

#include "basDostawa.h"
#include "basKonfiguracjaSave.h"
#include "basOkna.h"
#include "basPolaczenie.h"
#include "basPomoc.h"
#include "basPort.h"
#include "basZmienne.h"
#include "diaOkienkoDecyzyjne.h"
#include "kvfile.h"
#include "kvpaths.h"
#include "kvtext.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSortFilterProxyModel>
#include <QToolButton>
#include <QVBoxLayout>

// Compares the last four characters upper-cased, so "a.exe" and "A.Exe" match. "x.exe.bak" does
// not, and "x.jpeg" gives "JPEG", which is not in the list.
bool typNiebezpieczny(const QString& nazwa) {
    static const QStringList typy{QStringLiteral(".EXE"), QStringLiteral(".DLL"),
                                  QStringLiteral(".TNF"), QStringLiteral(".COM"),
                                  QStringLiteral(".BAT"), QStringLiteral(".CFG"),
                                  QStringLiteral(".INI")};
    return typy.contains(nazwa.right(4).toUpper());
}

// The name is trimmed before it goes into the question, e.g. " dane.dat " ends the text as
// "dane.dat?".
QString ostrzezenieOPliku(const QString& nazwa) {
    return QStringLiteral("Wybrany plik nie jest przystosowany do ") +
           QStringLiteral("zapisywania w nim informacji odczytanych z Kolvara. Potwierdzenie "
                          "zapisu do pliku ") +
           QStringLiteral("spowoduje utratę wybranego pliku! Następstwem uszkodzenia pliku może "
                          "być wadliwe działanie ") +
           QStringLiteral(" systemu operacyjnego lub całkowite unieruchomienie komputera.          "
                          "                    Czy chcesz zapisać dane do ") +
           nazwa.trimmed() + QStringLiteral("?");
}

namespace {

// Folders and the files that can be run. Not QDir::Executable: the file
// dialog's model applies it to every file and shows none.
class TylkoProgramy : public QSortFilterProxyModel {
public:
    using QSortFilterProxyModel::QSortFilterProxyModel;

protected:
    // With a source model that is not a QFileSystemModel, every row passes. Otherwise a row stays
    // when it is a folder, so the user can still move between folders, or when the file carries
    // execute permission.
    bool filterAcceptsRow(int wiersz, const QModelIndex& rodzic) const override {
        const auto* model = qobject_cast<QFileSystemModel*>(sourceModel());
        if (!model)
            return true;
        const QFileInfo plik = model->fileInfo(model->index(wiersz, 0, rodzic));
        return plik.isDir() || plik.isExecutable();
    }
};

} // namespace

// Created once and then reused, so later calls get the same dialog in whatever folder and filter
// it was left.
QFileDialog* diaUstawieniaProgramu::wyborPrzegladarki() {
    if (CommonDialog)
        return CommonDialog;
    CommonDialog = new QFileDialog(this, QStringLiteral("Wybierz przeglądarkę..."));
    CommonDialog->setObjectName(QStringLiteral("CommonDialog"));
    CommonDialog->setOption(QFileDialog::DontUseNativeDialog);
    // As the original open dialog: a typed name need not exist (the viewer start reports it).
    CommonDialog->setFileMode(QFileDialog::AnyFile);
#ifdef Q_OS_WIN
    CommonDialog->setNameFilters(
        {QStringLiteral("Pliki wykonywalne (*.exe)"), QStringLiteral("Wszystkie pliki (*)")});
#else
    // Programs here have no extension: the folders and the executable files are offered.
    CommonDialog->setNameFilter(QStringLiteral("Pliki wykonywalne (*)"));
    // NoDot drops the "." entry but keeps "..", so the user can still go up a folder.
    CommonDialog->setFilter(QDir::AllDirs | QDir::Files | QDir::NoDot);
    CommonDialog->setProxyModel(new TylkoProgramy(CommonDialog));
#endif
    return CommonDialog;
}

diaUstawieniaProgramu::diaUstawieniaProgramu() {
    setObjectName(QStringLiteral("diaUstawieniaProgramu"));
    setWindowTitle(QStringLiteral("Ustawienia programu..."));

    cboPorty = new QComboBox(this);
    cboPorty->setObjectName(QStringLiteral("cboPorty"));
    // The list holds fixed entries COM1 to COM8, so combo index i is port number i+1; this is why
    // urzadzeniePortu gets indeks + 1.
    for (int i = 1; i <= 8; ++i)
        cboPorty->addItem(QStringLiteral("COM") + QString::number(i));
    cboPorty->setToolTip(QStringLiteral("Wybór portu do jakiego podłączony jest Kolvar"));
    // Which device a port means, so that a user of a USB adapter knows what to choose.
    lblUrzadzenie = etykieta(QStringLiteral("lblUrzadzenie"));
    // Fires on any index change, including setCurrentText from pokazKonfiguracje, not only on the
    // user's choice.
    connect(cboPorty, &QComboBox::currentIndexChanged, this, [this](int indeks) {
        lblUrzadzenie->setText(QStringLiteral("urządzenie: ") + urzadzeniePortu(indeks + 1));
    });

    cmbPredkoscTransmisji = new QComboBox(this);
    cmbPredkoscTransmisji->setObjectName(QStringLiteral("cmbPredkoscTransmisji"));
    cmbPredkoscTransmisji->addItems({QStringLiteral("9600"), QStringLiteral("19200"),
                                     QStringLiteral("38400"), QStringLiteral("57600"),
                                     QStringLiteral("115200")});
    cmbPredkoscTransmisji->setToolTip(
        QStringLiteral("Określenie prędkości z jaką dane będą przekazywane z Kolvara"));

    // "kolvex.dat" is only the initial text; pokazKonfiguracje replaces it with the stored target
    // whenever it runs.
    txtNazwaZbioru = new QLineEdit(QStringLiteral("kolvex.dat"), this);
    txtNazwaZbioru->setObjectName(QStringLiteral("txtNazwaZbioru"));
    txtNazwaZbioru->setToolTip(
        QStringLiteral("Miejsce na wprowadzenie nazwy pliku docelowego (plik do którego program "
                       "zgrywa dane z Kolvara)"));

    filPlikDocelowy = new QListWidget(this);
    filPlikDocelowy->setObjectName(QStringLiteral("filPlikDocelowy"));
    filPlikDocelowy->setMinimumHeight(110);

    optTak = new QRadioButton(QStringLiteral("Tak"), this);
    optTak->setObjectName(QStringLiteral("optTak"));
    optTak->setToolTip(
        QStringLiteral("Dopisywanie danych do pliku (dane już zapisane nie zostają skasowane)"));
    optNie = new QRadioButton(QStringLiteral("Nie"), this);
    optNie->setObjectName(QStringLiteral("optNie"));
    optNie->setToolTip(
        QStringLiteral("Nadpisywanie danych do pliku (dane już zapisane zostaną utracone)"));

    txtPrzeglad = new QLineEdit(this);
    txtPrzeglad->setObjectName(QStringLiteral("txtPrzeglad"));
    txtPrzeglad->setToolTip(
        QStringLiteral("Ustalenie przeglądarki danych zaimportowanych z Kolvara"));
    cmdOpen = new QToolButton(this);
    cmdOpen->setObjectName(QStringLiteral("cmdOpen"));
    cmdOpen->setIcon(style()->standardIcon(QStyle::SP_DirOpenIcon));

    chkAutomat = new QCheckBox(QStringLiteral("Automatyczne uruchamianie przeglądarki?"), this);
    chkAutomat->setObjectName(QStringLiteral("chkAutomat"));
    chkAutomat->setToolTip(QStringLiteral("Wywoływać przeglądarkę danych po imporcie z Kolvara?"));

    chkWysylanie =
        new QCheckBox(QStringLiteral("Wysyłanie odczytów do bazy danych (kolvar-sync)"), this);
    chkWysylanie->setObjectName(QStringLiteral("chkWysylanie"));
    chkWysylanie->setToolTip(
        QStringLiteral("Po udanym odczycie program kolvar-sync wysyła odczyty archiwum do bazy"));
    txtAdresBazy = new QLineEdit(this);
    txtAdresBazy->setObjectName(QStringLiteral("txtAdresBazy"));
    txtAdresBazy->setPlaceholderText(QStringLiteral("postgresql://użytkownik@serwer/baza"));
    txtAdresBazy->setToolTip(
        QStringLiteral("Adres bazy danych bez hasła (hasło w pliku ~/.pgpass), albo "
                       "sqlite:ŚCIEŻKA"));
    txtOddzial = new QLineEdit(this);
    txtOddzial->setObjectName(QStringLiteral("txtOddzial"));
    txtOddzial->setMaxLength(64);
    txtOddzial->setPlaceholderText(QStringLiteral("nazwa komputera"));
    txtOddzial->setToolTip(QStringLiteral("Nazwa oddziału, pod którą odczyty trafiają do bazy"));
    // One lambda serves both the toggle and the direct call below. The database fields start
    // disabled and are enabled by checking chkWysylanie, including when pokazKonfiguracje checks
    // it.
    const auto wysylanieWlaczone = [this](bool wlaczone) {
        txtAdresBazy->setEnabled(wlaczone);
        txtOddzial->setEnabled(wlaczone);
    };
    connect(chkWysylanie, &QCheckBox::toggled, this, wysylanieWlaczone);
    // Called directly because the box starts unchecked, so no toggled signal would ever disable
    // the fields.
    wysylanieWlaczone(false);

    cmdZapisz = przyciskKolvex(this, QStringLiteral("cmdZapisz"), QStringLiteral("&Zapisz"),
                               QStringLiteral("Zapisanie ustawień do pliku konfiguracyjnego"));
    // Zapisz is not auto-default and Ignoruj is the default. Enter pressed in a field therefore
    // hides the dialog without writing the file.
    cmdZapisz->setAutoDefault(false);
    cmdIgnoruj = przyciskKolvex(
        this, QStringLiteral("cmdIgnoruj"), QStringLiteral("&Ignoruj"),
        QStringLiteral("Zamknięcie okna  Ustawienia programu  - bez zapisu konfiguracji"));
    cmdIgnoruj->setDefault(true);

    for (QWidget* w : std::initializer_list<QWidget*>{
             cboPorty, cmbPredkoscTransmisji, txtNazwaZbioru, filPlikDocelowy, optTak, txtPrzeglad,
             cmdOpen, chkAutomat, chkWysylanie, txtAdresBazy, txtOddzial, cmdZapisz, cmdIgnoruj})
        dodajPomocF1(w);
    bezPomocyF1(optNie);

    connect(cmdZapisz, &QPushButton::clicked, this, &diaUstawieniaProgramu::cmdZapisz_Click);
    connect(cmdIgnoruj, &QPushButton::clicked, this, &QWidget::hide);
    connect(cmdOpen, &QToolButton::clicked, this, &diaUstawieniaProgramu::cmdOpen_Click);
    // itemClicked passes the clicked item. It is made current first because filPlikDocelowy_Click
    // works only from currentItem.
    connect(filPlikDocelowy, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        filPlikDocelowy->setCurrentItem(item);
        filPlikDocelowy_Click();
    });

    auto* formularz = new QFormLayout;
    auto* port = new QHBoxLayout;
    port->addWidget(cboPorty);
    port->addWidget(lblUrzadzenie, 1);
    formularz->addRow(QStringLiteral("Numer portu:"), port);
    formularz->addRow(QStringLiteral("Prędkość komunikacji:"), cmbPredkoscTransmisji);
    formularz->addRow(QStringLiteral("Nazwa pliku docelowego:"), txtNazwaZbioru);
    formularz->addRow(QString(), filPlikDocelowy);
    auto* opcje = new QHBoxLayout;
    opcje->addWidget(optTak);
    opcje->addWidget(optNie);
    opcje->addStretch();
    formularz->addRow(QStringLiteral("Dopisywanie do pliku:"), opcje);
    auto* przegladarka = new QHBoxLayout;
    przegladarka->addWidget(txtPrzeglad, 1);
    przegladarka->addWidget(cmdOpen);
    formularz->addRow(QStringLiteral("Przeglądarka plików:"), przegladarka);
    formularz->addRow(QString(), chkAutomat);
    formularz->addRow(QString(), chkWysylanie);
    formularz->addRow(QStringLiteral("Adres bazy danych:"), txtAdresBazy);
    formularz->addRow(QStringLiteral("Nazwa oddziału:"), txtOddzial);
    auto* przyciski = new QHBoxLayout;
    przyciski->addStretch();
    przyciski->addWidget(cmdZapisz);
    przyciski->addWidget(cmdIgnoruj);
    auto* uklad = new QVBoxLayout(this);
    uklad->addLayout(formularz);
    uklad->addLayout(przyciski);
    setMinimumWidth(420);

    // Load: the append option starts at Nie.
    optNie->setChecked(true);
    // The list is filled here and again by showEvent on every showing, so files created after
    // construction appear.
    odswiezListe();
}

// Lists the plain files of the working folder, hidden and system ones included, sorted by name
// ignoring case. An empty working-folder path leaves the list empty.
void diaUstawieniaProgramu::odswiezListe() {
    const QString katalog = katalogRoboczy();
    filPlikDocelowy->clear();
    if (katalog.isEmpty())
        return;
    QStringList pliki = QDir(katalog).entryList(QDir::Files | QDir::Hidden | QDir::System,
                                                QDir::Name | QDir::IgnoreCase);
    // The folder's lock is no file for data: replaced by a readout, it would lock nothing.
    pliki.removeIf([](const QString& p) {
        // Matched ignoring case, so "kolvex.lck" is dropped as well.
        return p.compare(QStringLiteral("KOLVEX.LCK"), Qt::CaseInsensitive) == 0;
    });
    filPlikDocelowy->addItems(pliki);
}

// On each showing, refreshes the file list, the per-port device tooltips and the device label
// before the base class handles the event.
void diaUstawieniaProgramu::showEvent(QShowEvent* e) {
    odswiezListe();
    for (int i = 0; i < cboPorty->count(); ++i)
        cboPorty->setItemData(i, urzadzeniePortu(i + 1), Qt::ToolTipRole);
    lblUrzadzenie->setText(QStringLiteral("urządzenie: ") +
                           urzadzeniePortu(cboPorty->currentIndex() + 1));
    OknoKolvex::showEvent(e);
}

void diaUstawieniaProgramu::closeEvent(QCloseEvent* e) {
    // The event is ignored and Ignoruj is clicked instead. The close box thus does exactly what
    // that button does: the window is hidden, not closed.
    e->ignore();
    cmdIgnoruj->click();
}

QAbstractButton* diaUstawieniaProgramu::przyciskBezEkranu() {
    return cmdIgnoruj;
}

// When the save fails the dialog stays open; refused values or a write error have already been
// reported. After a successful save, a non-zero uchwytPolaczenia is closed and the handle is set
// to 0 in every case.
void diaUstawieniaProgramu::cmdZapisz_Click() {
    if (!zapiszKonfiguracje())
        return;
    hide();
    if (basZmienne.uchwytPolaczenia != 0)
        zamknijPolaczenie();
    basZmienne.uchwytPolaczenia = 0;
}

// Without a display nothing is shown: only the title is printed, wybrany stays empty and the field
// keeps its old text. With a display the chooser is pre-filled with "*.exe". A cancel, an empty
// selection, or a result whose file name is still the literal "*.exe" also keeps the previous
// text.
void diaUstawieniaProgramu::cmdOpen_Click() {
    const QString poprzedni = txtPrzeglad->text();
    QString wybrany;
    if (basZmienne.bezEkranu) {
        // Nobody could choose: the dialog is not even made.
        wypiszBezEkranu(QStringLiteral("Wybierz przeglądarkę..."));
    } else {
        QFileDialog* wybor = wyborPrzegladarki();
        wybor->selectFile(QStringLiteral("*.exe"));
        if (wybor->exec() == QDialog::Accepted && !wybor->selectedFiles().isEmpty())
            wybrany = QDir::toNativeSeparators(wybor->selectedFiles().constFirst());
    }
    const bool brak = wybrany.isEmpty() || QFileInfo(wybrany).fileName() == QStringLiteral("*.exe");
    txtPrzeglad->setText(brak ? poprzedni : wybrany);
}

// Most names go straight into txtNazwaZbioru. A name with a listed extension needs the decision
// dialog first, and so does a working-folder file that dostawa::plikWykonywalny takes for a
// program (a ".so" name, or a plain file with the executable bit or an ELF header). For these,
// only Kontynuuj with optTak checked puts the name in.
void diaUstawieniaProgramu::filPlikDocelowy_Click() {
    const QListWidgetItem* pozycja = filPlikDocelowy->currentItem();
    if (!pozycja)
        return;
    const QString nazwa = pozycja->text();
    auto& decyzja = okno<diaOkienkoDecyzyjne>();
    // przygotuj runs before the check, so the dialog is reset even when it is not shown.
    decyzja.przygotuj(ostrzezenieOPliku(nazwa),
                      QStringLiteral("&Tak - chcę zapisać dane do wybranego pliku"));
    const QString zapamietana = txtNazwaZbioru->text();
    // Programs and libraries here have no extension: their content tells.
    if (typNiebezpieczny(nazwa) ||
        dostawa::plikWykonywalny(kv::joinPath(katalogRoboczy(), nazwa))) {
        // Zeroed again right before the modal showing, so only a Kontynuuj pressed during this
        // showing counts.
        basZmienne.decyzjaPotwierdzona = 0;
        decyzja.pokazModalnie();
        // Anything but Kontynuuj leaves the flag at 0, and the field stays unchanged.
        if (basZmienne.decyzjaPotwierdzona != 1)
            return;
        // When optNie is the checked radio, the text saved before the dialog is written back.
        if (decyzja.optNie->isChecked()) {
            txtNazwaZbioru->setText(zapamietana);
            return;
        }
        if (!decyzja.optTak->isChecked())
            return;
    }
    // Reached for names that need no confirmation and after a confirmed optTak; the list entry's
    // text becomes the target name.
    txtNazwaZbioru->setText(nazwa);
}
