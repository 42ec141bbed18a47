#pragma once
// The progress window of a print: a bar and "&Anuluj". While it is up, it is the
// only window that takes input, so nothing can change the report under the print.

#include <QDialog>

class QProgressBar;
class QPushButton;

class frmProgress : public QDialog {
public:
    // The window of the main window glowne, created on first use.
    static frmProgress* okno(QWidget* glowne);

    QProgressBar* prgBar;
    QPushButton* cmdAnuluj;

    // Esc counts as "&Anuluj"; the window stays until the print ends.
    void reject() override;

protected:
    void closeEvent(QCloseEvent* e) override;
    void showEvent(QShowEvent* e) override;

private:
    explicit frmProgress(QWidget* glowne);
};
