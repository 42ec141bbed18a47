#include "frmRoot.h"

#include <QApplication>
#include <QStringList>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // The whole rest of the command line is one path, blanks included.
    const QString plik = QCoreApplication::arguments().mid(1).join(u' ');
    frmRoot okno;
    if (!okno.Form_Load(plik))
        return 0;
    okno.show();
    return app.exec();
}
