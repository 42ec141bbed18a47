#pragma once
// Answers dialogs in GUI tests: waits for a modal (or any active) window and
// presses one of its buttons, found by objectName or by caption without '&'.

#include <QString>
#include <functional>

class QWidget;

namespace kvtest {

// From now on, the next modal dialog that appears gets the named button
// pressed. Call before the code that opens the dialog; the press happens from
// the dialog's own event loop. Optional inspect runs first, with the dialog.
// When no dialog comes within timeoutMs the test fails; a test that ends
// earlier waits for it at its end, so the failure is its own.
void answerNextModal(const QString& button, std::function<void(QWidget*)> inspect = {},
                     int timeoutMs = 10000);

// True when every answer set up by answerNextModal has been given.
bool allModalsAnswered();

// Presses the named button of widget (or of its children); false when none matches.
bool pressButton(QWidget* widget, const QString& button);

// Spins the event loop until cond holds or timeoutMs passes; answers cond().
bool waitFor(const std::function<bool()>& cond, int timeoutMs = 10000);

} // namespace kvtest
