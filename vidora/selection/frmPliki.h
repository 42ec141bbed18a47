#pragma once
// The readout dialog: the archive's readouts on the left, those loaded into the engine on the
// right.

#include <QDialog>

class QPushButton;
class QTreeWidget;

class frmPliki : public QDialog {
public:
    explicit frmPliki(QWidget* parent = nullptr);

    // Refills both lists from the catalogue and the chosen readouts.
    void odswiezListy();
    // 0: the selected left entries go right; 1: the selected right entries go left.
    void cmdPrzenies_Click(int indeks);

    QTreeWidget* lstOdczyty;
    QTreeWidget* lstOdczyty_wybrane;
    QPushButton* cmdPrzenies[2];
    QPushButton* cmdOk;

    void done(int wynik) override;

private:
    void zablokuj(bool tak);
};
