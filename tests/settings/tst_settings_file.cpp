// The settings file as a thing on disk: a settings name that is, or links to, a FIFO, a folder,
// a socket or a device gives the defaults without the FIFO ever being opened (its open would
// wait for a writer for ever), and a save leaves such a thing exactly as it was; a link to a
// regular file, or to none yet, is written through and stays a link.

#include "Settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <optional>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace {

bool IsDefaults(const TStoredSettings& s) {
    return !s.Address && !s.Port && !s.User && !s.Command && !s.ReadMode && !s.Period &&
           !s.ClientPlace && !s.ConsolePlace && !s.OscillographPlace;
}

TStoredSettings SomeSettings() {
    TStoredSettings s;
    s.Address = QStringLiteral("bench-7.example.org");
    s.Port = QStringLiteral("10123");
    s.ClientPlace = QPoint(37, 41);
    return s;
}

// What stands at a path, itself and not what it links to.
struct TNode {
    dev_t Device = 0;
    ino_t Inode = 0;
    mode_t Mode = 0;
    dev_t Represents = 0; // a device node's own number
    bool operator==(const TNode&) const = default;
};

std::optional<TNode> NodeAt(const QString& path) {
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return std::nullopt;
    return TNode{st.st_dev, st.st_ino, st.st_mode, st.st_rdev};
}

QByteArray LinkText(const QString& path) {
    char text[4096];
    const ssize_t n = ::readlink(QFile::encodeName(path).constData(), text, sizeof text);
    return n < 0 ? QByteArray() : QByteArray(text, n);
}

bool MakeSocket(const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    sockaddr_un address{};
    if (std::size_t(name.size()) >= sizeof address.sun_path)
        return false;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, name.constData(), std::size_t(name.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    const bool bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ::close(fd); // the socket's name stays in the folder
    return bound;
}

// Runs the work on a thread of its own and tells whether it opened the FIFO for reading. Such
// an open waits for a writer, so a non-blocking open of the writing end succeeds only while
// someone has it open to read: the watch sees that, and its own brief writer lets the stuck
// open return (the reader then finds it empty) instead of hanging the test.
bool OpensFifo(const QString& fifo, const std::function<void()>& work) {
    const QByteArray name = QFile::encodeName(fifo);
    std::atomic<bool> done = false;
    std::thread worker([&] {
        work();
        done = true;
    });
    bool opened = false;
    while (!done) {
        const int fd = ::open(name.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0) {
            opened = true;
            ::close(fd);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    worker.join();
    return opened;
}

} // namespace

class TestSettingsFile : public QObject {
    Q_OBJECT
    std::unique_ptr<QTemporaryDir> Dir;

    QString Path(const QString& name) const { return Dir->filePath(name); }
    QString FileName() const { return Path(QStringLiteral("config/wingload/wingload.ini")); }

private slots:
    void init() {
        Dir = std::make_unique<QTemporaryDir>();
        QVERIFY(Dir->isValid());
        QVERIFY(QDir().mkpath(QFileInfo(FileName()).path()));
    }

    // Neither the start nor the exit may stall on a FIFO, or replace what is not a file.
    void notRegularFileIsLeftAlone_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("linked"); // the settings name is a link to it
        QTest::newRow("FIFO") << "FIFO" << false;
        QTest::newRow("link to a FIFO") << "FIFO" << true;
        QTest::newRow("folder") << "folder" << false;
        QTest::newRow("link to a folder") << "folder" << true;
        QTest::newRow("link to a socket") << "socket" << true;
        QTest::newRow("link to a character device") << "device" << true;
    }
    void notRegularFileIsLeftAlone() {
        QFETCH(QString, kind);
        QFETCH(bool, linked);
        const QString node = linked ? Path(QStringLiteral("elsewhere")) : FileName();
        const QByteArray nodeName = QFile::encodeName(node);
        if (kind == "FIFO")
            QVERIFY(::mkfifo(nodeName.constData(), 0600) == 0);
        else if (kind == "folder")
            QVERIFY(QDir().mkdir(node));
        else if (kind == "socket")
            QVERIFY(MakeSocket(node));
        else if (kind == "device") {
            if (::geteuid() != 0)
                QSKIP("making a device node takes root");
            // A node of its own in the test's folder, numbered like the null device: opening,
            // reading or writing it does nothing, and the test removes it.
            if (::mknod(nodeName.constData(), S_IFCHR | 0600, makedev(1, 3)) != 0)
                QSKIP("this system does not let the test make a device node");
        }
        if (linked)
            QVERIFY(QFile::link(node, FileName()));
        const std::optional<TNode> before = NodeAt(node);
        QVERIFY(before);

        TStoredSettings loaded = SomeSettings();
        const auto load = [&] { loaded = LoadSettings(FileName()); };
        bool saved = true;
        const auto save = [&] { saved = SaveSettings(FileName(), SomeSettings()); };
        if (kind == "FIFO") {
            QVERIFY2(!OpensFifo(node, load), "the load opened the FIFO");
            QVERIFY2(!OpensFifo(node, save), "the save opened the FIFO");
        } else {
            load();
            save();
        }
        QVERIFY2(IsDefaults(loaded), "something not a file gave settings");
        QVERIFY2(!saved, "the save said it wrote the settings");
        QVERIFY2(NodeAt(node) == before, "the save replaced it");
        if (linked)
            QCOMPARE(LinkText(FileName()), nodeName);
    }

    // The link stays and its target gets the settings, keeping what else it held and its
    // permissions; a link to a file not made yet makes it.
    void linkIsWrittenThrough_data() {
        QTest::addColumn<QString>("target"); // the file it ends at, under the test's folder
        QTest::addColumn<bool>("targetExists");
        QTest::addColumn<bool>("chained"); // through an absolute link to a relative one
        QTest::newRow("relative link to another folder") << "elsewhere/real.ini" << true << false;
        QTest::newRow("link to a link") << "elsewhere/real.ini" << true << true;
        QTest::newRow("link to a missing file") << "elsewhere/new.ini" << false << false;
    }
    void linkIsWrittenThrough() {
        QFETCH(QString, target);
        QFETCH(bool, targetExists);
        QFETCH(bool, chained);
        const QString targetPath = Path(target);
        QVERIFY(QDir().mkpath(QFileInfo(targetPath).path()));
        if (targetExists) {
            QFile file(targetPath);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QVERIFY(file.write("[other]\nkept=yes\n") > 0);
            file.close();
            QVERIFY(::chmod(QFile::encodeName(targetPath).constData(), 0640) == 0);
        }
        QString linkText = "../../" + target; // from config/wingload
        if (chained) {
            linkText = Path(QStringLiteral("elsewhere/second.ini"));
            QVERIFY(QFile::link(QFileInfo(targetPath).fileName(), linkText));
        }
        QVERIFY(::symlink(QFile::encodeName(linkText).constData(),
                          QFile::encodeName(FileName()).constData()) == 0);

        QVERIFY(SaveSettings(FileName(), SomeSettings()));
        QCOMPARE(LinkText(FileName()), QFile::encodeName(linkText));
        const std::optional<TNode> written = NodeAt(targetPath);
        QVERIFY(written && S_ISREG(written->Mode));
        QCOMPARE(QFileInfo(FileName()).canonicalFilePath(),
                 QFileInfo(targetPath).canonicalFilePath());
        QCOMPARE(LoadSettings(FileName()).Address, SomeSettings().Address);
        QCOMPARE(LoadSettings(targetPath).Port, SomeSettings().Port);
        if (targetExists) {
            QCOMPARE(QSettings(targetPath, QSettings::IniFormat).value("other/kept").toString(),
                     QStringLiteral("yes"));
            QCOMPARE(written->Mode & 07777, mode_t(0640));
        }
    }
};

QTEST_GUILESS_MAIN(TestSettingsFile)
#include "tst_settings_file.moc"
