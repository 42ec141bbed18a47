#include "modal.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDeadlineTimer>
#include <QDialog>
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

// A test that ends with an answer still waiting waits for it here, so a
// dialog that never comes fails that test and not a later one.
class WaitAtTestEnd : public ::testing::EmptyTestEventListener {
    void OnTestEnd(const ::testing::TestInfo&) override {
        waitFor([] { return pending == 0; }, 60000);
    }
};

void watchTestEnds() {
    static bool added = false;
    if (added)
        return;
    added = true;
    // Test-end events go to the listeners last added first: this one runs
    // before the result printer, so the failure shows with its test.
    ::testing::UnitTest::GetInstance()->listeners().Append(new WaitAtTestEnd);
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
    watchTestEnds();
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
            if (!pressButton(modal, button)) {
                ADD_FAILURE_AT(__FILE__, __LINE__) << "no button \"" << button.toStdString()
                                                   << "\" in " << modal->objectName().toStdString();
                // Closed all the same, so that the test goes on to its end.
                if (auto* dialog = qobject_cast<QDialog*>(modal))
                    dialog->reject();
                else
                    modal->close();
            }
            --pending;
            return;
        }
        if (deadline->hasExpired()) {
            timer->stop();
            timer->deleteLater();
            --pending;
            ADD_FAILURE_AT(__FILE__, __LINE__)
                << "no modal dialog came to be answered with \"" << button.toStdString()
                << "\" within " << timeoutMs << " ms";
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
