#include "basProcedury.h"
#include "basZmienne.h"
#include "frmMenuGlowne.h"

#include <QApplication>
#include <QLoggingCategory>
#include <QStringList>

int main(int argc, char** argv) {
    // Unattended runs (cron, a timer) have no display: no dialog may wait for a person.
#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") &&
        qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        basZmienne.bezEkranu = 1;
        // The platform's remarks on windows nobody sees only clutter the log of a night run.
        QLoggingCategory::setFilterRules(QStringLiteral("default.warning=false"));
    }
#endif
    QApplication app(argc, argv);
    // The program ends only where it says so, never because a dialog was the last window.
    app.setQuitOnLastWindowClosed(false);
    basZmienne.liniaKomend = QCoreApplication::arguments().mid(1).join(u' ');
    const int kod = frmMenuGlowne::uruchom() ? uruchomPetleProgramu() : 0;
    usunOkna();
    return kod;
}
