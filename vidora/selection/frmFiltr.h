#pragma once
// The named filters window "Lista filtrów": definitions of the filter line kept
// under names in filtry.dat (the previous list in filtry.bak). Not modal.

#include <QDialog>
#include <QPointer>
#include <cstdint>

class OrvEditBox;
class QPushButton;
class QTreeWidget;

class frmFiltr : public QDialog {
    Q_OBJECT
public:
    // linia: the filter line whose text "&Dodaj" stores.
    frmFiltr(OrvEditBox* linia, QWidget* rodzic);

    // Refills the list from filtry.dat: 0, or a file-status code. A missing file
    // is an empty list.
    uint8_t wczytajFiltry();
    // Writes the list to filtry.dat, the previous file becoming filtry.bak: 0, or
    // a file-status code, and then filtry.dat is as it was.
    uint8_t zapiszFiltry();

    // The main window's row of buttons, which the window never covers.
    void ustawPrzyciskiGlownego(QWidget* rzad) { przyciski = rzad; }

    void cmdDodaj_Click();
    void cmdUsun_Click();
    void cmdFiltr_Click();
    void cmdZamknij_Click();

    // Pixels from the list's left edge to column n of the definitions, as
    // drawn (the column scrolled to its start).
    int kolumnaDefinicji(int n) const;

    // Size of a stored name and of a stored definition, in characters.
    static constexpr int dlugoscNazwy = 20;
    static constexpr int dlugoscDefinicji = 255;

    QTreeWidget* Filtry;
    QPushButton* cmdDodaj;
    QPushButton* cmdUsun;
    QPushButton* cmdFiltr;
    QPushButton* cmdZamknij;

Q_SIGNALS:
    // "&Zastosuj" or a double click: this definition goes into the filter line.
    void zastosuj(const QString& definicja);

protected:
    void closeEvent(QCloseEvent* e) override;
    void reject() override;
    void showEvent(QShowEvent* e) override;

private:
    QString sciezka(const QString& nazwa) const;
    // The definitions' column fitted to the report's font.
    void dopasujKolumne();
    void ustawWysokosc(int wysokosc);

    QPointer<QWidget> przyciski;

    static constexpr int szerokoscOkna = 480;
    static constexpr int wysokoscOkna = 300;
    // Shorter than this the list shows too few filters to choose from.
    static constexpr int najnizsze = 150;

    OrvEditBox* linia;
    // "Z&amknij" has saved already: the close that follows does not save again.
    bool zapisane = false;
};
