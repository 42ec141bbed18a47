#include "modal.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDeadlineTimer>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <atomic>
#include <gtest/gtest.h>
#include <memory>

namespace kvtest {

namespace {
std::atomic<int> pending{0};

QString plain(QString caption) {
    return caption.remove(u'&');
}
} // namespace

bool pressButton(QWidget* widget, const QString& button) {
    const auto buttons = widget->findChildren<QAbstractButton*>();
    for (QAbstractButton* b : buttons) {
        if (b->objectName() == button || plain(b->text()) == plain(button)) {
            b->click();
            return true;
        }
    }
    return false;
}

void answerNextModal(const QString& button, std::function<void(QWidget*)> inspect, int timeoutMs) {
    ++pending;
    auto* timer = new QTimer;
    auto deadline = std::make_shared<QDeadlineTimer>(timeoutMs);
    // The modal we see first may be one that was open before; remember it.
    QPointer<QWidget> before = QApplication::activeModalWidget();
    QObject::connect(timer, &QTimer::timeout, timer, [=]() {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal && modal != before && modal->isVisible()) {
            timer->stop();
            timer->deleteLater();
            if (inspect)
                inspect(modal);
            if (!pressButton(modal, button))
                ADD_FAILURE_AT(__FILE__, __LINE__);
            --pending;
            return;
        }
        if (deadline->hasExpired()) {
            timer->stop();
            timer->deleteLater();
            --pending;
        }
    });
    timer->start(5);
}

bool allModalsAnswered() {
    return pending == 0;
}

bool waitFor(const std::function<bool()>& cond, int timeoutMs) {
    QDeadlineTimer deadline(timeoutMs);
    while (!cond()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

} // namespace kvtest
