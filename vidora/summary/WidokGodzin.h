#pragma once
// The busy-hours map of the summary window, drawn as vrl-report draws it.

#include "charts.h"

#include <QPainter>
#include <QWidget>

class WidokGodzin : public QWidget {
public:
    using QWidget::QWidget;
    void ustaw(const charts::Heat& h) {
        godziny = h;
        update();
    }
    const charts::Heat& dane() const { return godziny; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), Qt::white);
        charts::paintHeat(p, QRectF(rect()).adjusted(8, 8, -8, -8), godziny);
    }

private:
    charts::Heat godziny{};
};
