#pragma once
// Fixture of the device manager's tests: fresh shared state and windows, a
// working folder and a program folder of their own, the help page captured.

#include "basKomunikaty.h"
#include "basOkna.h"
#include "basOperacje.h"
#include "basPlikWyniku.h"
#include "basPolaczenie.h"
#include "basPomoc.h"
#include "basPort.h"
#include "basPrezenter.h"
#include "basPrzegladarka.h"
#include "basStatusy.h"
#include "basZmienne.h"
#include "kv3.h"
#include "kvtext.h"
#include "modal.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QLibrary>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <gtest/gtest.h>

inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}

// Presses a key (Enter, Esc) in the next modal dialog.
inline void klawiszWNastepnym(Qt::Key klawisz) {
    auto* t = new QTimer;
    QPointer<QWidget> przed = QApplication::activeModalWidget();
    QObject::connect(t, &QTimer::timeout, t, [t, klawisz, przed] {
        if (QWidget* m = QApplication::activeModalWidget(); m && m != przed && m->isVisible()) {
            t->stop();
            t->deleteLater();
            QTest::keyClick(m, klawisz);
        }
    });
    t->start(5);
}

// Records the URLs the program asks the system to open.
class OdbiorcaUrl : public QObject {
    Q_OBJECT
public:
    QList<QUrl> otwarte;
public Q_SLOTS:
    void otworz(const QUrl& url) { otwarte << url; }
};

class KolvexTest : public ::testing::Test {
protected:
    QTemporaryDir robocze;
    QTemporaryDir program;
    OdbiorcaUrl url;

    void SetUp() override {
        ASSERT_TRUE(robocze.isValid() && program.isValid());
        usunOkna();
        kv3::zwolnij();
        basZmienne = BasZmienne{};
        kodWyniku = 0;
        ustawPrezenter(nullptr);
        basZmienne.katalogRoboczy = robocze.path();
        basZmienne.katalogProgramu = program.path();
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &url, "otworz");
    }

    void TearDown() override {
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
        usunOkna();
        kv3::zwolnij();
        EXPECT_TRUE(kvtest::allModalsAnswered());
    }

    // The stand-in library that answers at once and counts its calls.
    void falszywaBiblioteka(const char* katalog = KV_FAKE_FULL) {
        basZmienne.katalogProgramu = QString::fromUtf8(katalog);
        kv3::zwolnij();
    }
    int licznik(const char* nazwa) {
        QLibrary lib(kv3::sciezkaBiblioteki());
        auto f = reinterpret_cast<int (*)(const char*)>(lib.resolve("kvfake_licznik"));
        return f ? f(nazwa) : -1;
    }

    QString wRoboczym(const QString& nazwa) const { return QDir(robocze.path()).filePath(nazwa); }

    static QByteArray czytaj(const QString& sciezka) {
        QFile f(sciezka);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    static void zapisz(const QString& sciezka, const QByteArray& dane) {
        QFile f(sciezka);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(dane);
    }
};

// A small tmpfs at `folder` for this thread only (a mount namespace of its own,
// its mounts private), filled to the last byte: every write there fails with
// ENOSPC, for real. Needs root, as CI has; a test that cannot arrange it fails.
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

class PelnyTmpfs {
public:
    explicit PelnyTmpfs(const QString& folder) : folder_(QFile::encodeName(folder)) {
        if (::unshare(CLONE_NEWNS) != 0) {
            blad_ = QStringLiteral("unshare(CLONE_NEWNS): ") +
                    QString::fromLocal8Bit(std::strerror(errno));
            return;
        }
        if (::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount("tmpfs", folder_.constData(), "tmpfs", 0, "size=64k") != 0) {
            blad_ = QStringLiteral("mount tmpfs: ") + QString::fromLocal8Bit(std::strerror(errno));
            return;
        }
        zamontowany_ = true;
    }
    ~PelnyTmpfs() {
        if (zamontowany_)
            ::umount2(folder_.constData(), MNT_DETACH);
    }
    PelnyTmpfs(const PelnyTmpfs&) = delete;
    PelnyTmpfs& operator=(const PelnyTmpfs&) = delete;

    // Takes the rest of the room; true once a write met ENOSPC.
    bool zapelnij() {
        const QByteArray plik = folder_ + "/zapelnienie";
        const int fd = ::open(plik.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fd < 0)
            return false;
        const QByteArray porcja(4096, 'z');
        bool pelny = false;
        for (int i = 0; i < 100000 && !pelny; ++i)
            pelny = ::write(fd, porcja.constData(), porcja.size()) < 0 && errno == ENOSPC;
        // The last partial page too.
        while (pelny && ::write(fd, "z", 1) == 1) {
        }
        ::close(fd);
        return pelny;
    }
    bool gotowy() const { return zamontowany_; }
    QString blad() const { return blad_; }

private:
    QByteArray folder_;
    QString blad_;
    bool zamontowany_ = false;
};
