#pragma once
// The splash window shown while the viewer starts.

#include <QWidget>

class QLabel;

class frmObrazek : public QWidget {
public:
    explicit frmObrazek(QWidget* parent = nullptr);
    QLabel* Image1;
};
