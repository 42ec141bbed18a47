#include "frmRoot.h"
#include "kvinstance.h"
#include "kvtranslations.h"

#include <QApplication>
#include <QStringList>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    kv::installQtTranslations();
    // The whole rest of the command line is one path, blanks included.
    const QString plik = QCoreApplication::arguments().mid(1).join(u' ');
    frmRoot okno;
    // The device manager that started us asks for our window; it counts as found
    // once it is on screen.
    kv::answerShowRequests(&okno, [&okno] {
        if (!okno.isVisible())
            return false;
        if (okno.isMinimized())
            okno.showNormal();
        okno.raise();
        okno.activateWindow();
        return true;
    });
    if (!okno.Form_Load(plik))
        return 0;
    okno.show();
    return app.exec();
}
