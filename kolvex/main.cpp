#include "basProcedury.h"
#include "basZmienne.h"
#include "frmMenuGlowne.h"
#include "kvtranslations.h"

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
    kv::installQtTranslations();
    // A caller may have chosen a platform without a screen itself
    // (QT_QPA_PLATFORM=offscreen): nobody could answer a dialog there either.
    const QString platforma = QGuiApplication::platformName();
    if (platforma == u"offscreen" || platforma == u"minimal") {
        basZmienne.bezEkranu = 1;
        QLoggingCategory::setFilterRules(QStringLiteral("default.warning=false"));
    }
    // The program ends only where it says so, never because a dialog was the last window.
    app.setQuitOnLastWindowClosed(false);
    basZmienne.liniaKomend = QCoreApplication::arguments().mid(1).join(u' ');
    int kod = frmMenuGlowne::uruchom() ? uruchomPetleProgramu() : 0;
    // A command's outcome is also the exit status (0-8), for cron, systemd and scripts.
    if (basZmienne.trybPolecen)
        kod = basZmienne.kodWyniku <= 8 ? basZmienne.kodWyniku : 8;
    usunOkna();
    return kod;
}
