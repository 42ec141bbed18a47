// Must not compile: the floor without windows does not see Qt Widgets.
#include "basStatusy.h"

#include <QWidget>

QWidget* okno() {
    return new QWidget;
}
