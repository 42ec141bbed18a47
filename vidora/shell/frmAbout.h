#pragma once
// About window: the program's, the report engine's and the toolkit's versions, the
// maker and the help page.

#include <QDialog>

class QLabel;
class QPushButton;

class frmAbout : public QDialog {
public:
    explicit frmAbout(QWidget* parent = nullptr);

    QLabel* lblTitle;
    QLabel* lblBiblioteka;
    QLabel* labEmail;
    QLabel* labWWW;
    QPushButton* cmdOK;

protected:
    bool eventFilter(QObject* obiekt, QEvent* zdarzenie) override;
};
