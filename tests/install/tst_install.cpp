// The installed tree: this build installed into a temporary prefix with `cmake --install`,
// checked file by file, by the desktop entry and AppStream validators and by man(1); the
// installed program started with no picture beside it; and a build with BUILD_TESTING off,
// which must leave every test, benchmark and test helper out.

#include "DataFiles.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QSvgRenderer>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <QtTest>

#include <csignal>
#include <memory>

namespace {

struct RunResult {
    bool Finished = false;
    int ExitCode = -1;
    QByteArray Out;
    QByteArray Err;
};

// Runs a tool to its end (two minutes at most, a hang is a failure) and keeps what it said.
RunResult Run(const QString& program, const QStringList& arguments,
              const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment()) {
    QProcess process;
    process.setProcessEnvironment(env);
    process.start(program, arguments);
    RunResult result;
    result.Finished =
        process.waitForFinished(120000) && process.exitStatus() == QProcess::NormalExit;
    if (!result.Finished)
        process.kill();
    process.waitForFinished(10000);
    result.ExitCode = process.exitCode();
    result.Out = process.readAllStandardOutput();
    result.Err = process.readAllStandardError();
    return result;
}

QByteArray Said(const RunResult& r) {
    return "exit " + QByteArray::number(r.ExitCode) + "\n" + r.Out + r.Err;
}

// A tool the build found; an empty or missing path fails the test with what to do.
bool HaveTool(const char* path) {
    return QFileInfo(QString::fromLocal8Bit(path)).isExecutable();
}

// Every file and link under root, as paths relative to it.
QStringList FilesUnder(const QString& root) {
    QStringList files;
    QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext())
        files.append(QDir(root).relativeFilePath(it.next()));
    files.sort();
    return files;
}

// The keys of a desktop entry's one group.
QMap<QString, QString> DesktopKeys(const QString& file) {
    QMap<QString, QString> keys;
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return keys;
    for (const QByteArray& raw : f.readAll().split('\n')) {
        const QString line = QString::fromUtf8(raw);
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq > 0 && !line.startsWith(QLatin1Char('#')))
            keys.insert(line.left(eq), line.mid(eq + 1));
    }
    return keys;
}

} // namespace

class TestInstall : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void installsTheProgramFilesOnly();
    void desktopEntryIsValid();
    void iconsAtEachSize_data();
    void iconsAtEachSize();
    void metainfoIsValid();
    void manualPages_data();
    void manualPages();
    void installedPictureFoundWithNoneBeside();
    void installedProgramStartsOffscreen();
    void testingSwitchOffLeavesTestsOut();

private:
    QString Installed(const QString& relative) const { return Prefix->filePath(relative); }
    QString MetainfoName() const;

    std::unique_ptr<QTemporaryDir> Prefix;
};

void TestInstall::initTestCase() {
    Prefix = std::make_unique<QTemporaryDir>();
    QVERIFY(Prefix->isValid());
    const RunResult r =
        Run(QStringLiteral(WL_CMAKE_COMMAND),
            {"--install", QStringLiteral(WL_BUILD_DIR), "--prefix", Prefix->path()});
    QVERIFY2(r.Finished && r.ExitCode == 0, Said(r).constData());
}

QString TestInstall::MetainfoName() const {
    const QStringList names =
        QDir(Installed("share/metainfo")).entryList({"*.metainfo.xml"}, QDir::Files);
    return names.size() == 1 ? names.first() : QString();
}

void TestInstall::installsTheProgramFilesOnly() {
    // The metainfo's name is its component id, checked against the file in metainfoIsValid.
    const QString metainfo = MetainfoName();
    QVERIFY2(!metainfo.isEmpty(), "no single share/metainfo/*.metainfo.xml");
    QStringList expected{"bin/wingload",
                         "bin/wingload-sim",
                         "share/applications/wingload.desktop",
                         "share/doc/wingload/changelog.gz",
                         "share/doc/wingload/copyright",
                         "share/doc/wingload/examples/mosquitto/acl",
                         "share/doc/wingload/examples/mosquitto/mosquitto.conf",
                         "share/icons/hicolor/128x128/apps/wingload.png",
                         "share/icons/hicolor/256x256/apps/wingload.png",
                         "share/icons/hicolor/48x48/apps/wingload.png",
                         "share/icons/hicolor/scalable/apps/wingload.svg",
                         "share/man/man1/wingload-sim.1.gz",
                         "share/man/man1/wingload.1.gz",
                         "share/metainfo/" + metainfo,
                         "share/wingload/PICTUREs/destroyer01.jpg",
                         "share/wingload/web/index.html",
                         "share/wingload/web/mqtt.js",
                         "share/wingload/web/wingload.css",
                         "share/wingload/web/wingload.js"};
    expected.sort();
    QCOMPARE(FilesUnder(Prefix->path()), expected);
    for (const char* program : {"bin/wingload", "bin/wingload-sim"})
        QVERIFY2(QFileInfo(Installed(program)).isExecutable(), program);
    for (const QString& file : expected)
        if (!file.startsWith("bin/"))
            QVERIFY2(!QFileInfo(Installed(file)).isExecutable(), qPrintable(file));
}

void TestInstall::desktopEntryIsValid() {
    QVERIFY2(HaveTool(WL_DESKTOP_FILE_VALIDATE), "desktop-file-validate missing: ./run setup");
    const QString entry = Installed("share/applications/wingload.desktop");
    const RunResult r = Run(QStringLiteral(WL_DESKTOP_FILE_VALIDATE), {entry});
    // It prints its warnings and hints but exits 0 for them: a clean entry says nothing.
    QVERIFY2(r.Finished && r.ExitCode == 0 && r.Out.isEmpty() && r.Err.isEmpty(),
             Said(r).constData());

    const QMap<QString, QString> keys = DesktopKeys(entry);
    QCOMPARE(keys.value("Type"), QStringLiteral("Application"));
    QCOMPARE(keys.value("Exec"), QStringLiteral("wingload"));
    QCOMPARE(keys.value("Terminal"), QStringLiteral("false"));
    QVERIFY(!keys.value("Name").isEmpty());
    QVERIFY(!keys.value("Comment").isEmpty());
    static const QRegularExpression cyrillic(QStringLiteral("\\p{Cyrillic}"));
    QVERIFY2(keys.value("Comment[ru]").contains(cyrillic), "no Russian comment");
    QVERIFY(keys.value("Categories").split(';').contains("Science"));
    // The menu finds the program and the icon the entry names in this installation.
    QVERIFY(QFileInfo(Installed("bin/" + keys.value("Exec"))).isExecutable());
    QVERIFY(QFileInfo::exists(
        Installed("share/icons/hicolor/scalable/apps/" + keys.value("Icon") + ".svg")));
}

void TestInstall::iconsAtEachSize_data() {
    QTest::addColumn<int>("size");
    for (const int size : {48, 128, 256})
        QTest::addRow("%d px", size) << size;
}

void TestInstall::iconsAtEachSize() {
    QFETCH(int, size);
    const QString file =
        Installed(QStringLiteral("share/icons/hicolor/%1x%1/apps/wingload.png").arg(size));
    QImage icon(file);
    QVERIFY2(!icon.isNull(), qPrintable(file));
    QCOMPARE(icon.size(), QSize(size, size));
    // The drawing's rounded tile on a transparent ground: clear corners, an opaque middle.
    QVERIFY(icon.hasAlphaChannel());
    icon = icon.convertToFormat(QImage::Format_ARGB32);
    QCOMPARE(qAlpha(icon.pixel(0, 0)), 0);
    QCOMPARE(qAlpha(icon.pixel(size - 1, size - 1)), 0);
    QCOMPARE(qAlpha(icon.pixel(size / 2, size / 2)), 255);

    QSvgRenderer scalable(Installed("share/icons/hicolor/scalable/apps/wingload.svg"));
    QVERIFY(scalable.isValid());
    QCOMPARE(scalable.viewBox().width(), scalable.viewBox().height());
}

void TestInstall::metainfoIsValid() {
    QVERIFY2(HaveTool(WL_APPSTREAMCLI), "appstreamcli missing: ./run setup");
    const QString name = MetainfoName();
    QVERIFY(!name.isEmpty());
    const QString file = Installed("share/metainfo/" + name);
    const RunResult r = Run(QStringLiteral(WL_APPSTREAMCLI), {"validate", "--no-net", file});
    QVERIFY2(r.Finished && r.ExitCode == 0, Said(r).constData());

    QFile f(file);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QXmlStreamReader xml(&f);
    QString id, launchable;
    QStringList binaries;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == QLatin1String("id"))
            id = xml.readElementText();
        else if (xml.name() == QLatin1String("launchable"))
            launchable = xml.readElementText();
        else if (xml.name() == QLatin1String("binary"))
            binaries.append(xml.readElementText());
    }
    QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
    QCOMPARE(id + ".metainfo.xml", name);
    QVERIFY(QFileInfo::exists(Installed("share/applications/" + launchable)));
    QCOMPARE(binaries, QStringList({"wingload", "wingload-sim"}));
    for (const QString& binary : binaries)
        QVERIFY(QFileInfo(Installed("bin/" + binary)).isExecutable());
}

void TestInstall::manualPages_data() {
    QTest::addColumn<QString>("program");
    QTest::newRow("wingload") << "wingload";
    QTest::newRow("wingload-sim") << "wingload-sim";
}

void TestInstall::manualPages() {
    QFETCH(QString, program);
    QVERIFY2(HaveTool(WL_MAN), "man missing: ./run setup");
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("LC_ALL", "C.UTF-8");
    env.insert("MANWIDTH", "80");
    const RunResult r = Run(
        QStringLiteral(WL_MAN),
        {"--warnings", "-E", "UTF-8", "-l", Installed("share/man/man1/" + program + ".1.gz")}, env);
    // groff's warnings (a bad request, a line it cannot fill) come on the error output.
    QVERIFY2(r.Finished && r.ExitCode == 0 && r.Err.isEmpty(), Said(r).constData());
    // Bold and underlined letters come as overstrikes when the output is no terminal.
    QString text = QString::fromUtf8(r.Out);
    static const QRegularExpression overstrike(QStringLiteral(".\b"));
    text.remove(overstrike);
    const QRegularExpression name("\nNAME\n\\s+" + QRegularExpression::escape(program) +
                                  "\\s+-\\s+\\S");
    QVERIFY2(text.contains(name), qPrintable(text));
    QVERIFY(text.contains("\nSYNOPSIS\n"));
    QVERIFY(text.contains("\nDESCRIPTION\n"));
}

void TestInstall::installedPictureFoundWithNoneBeside() {
    const QString programDir = Installed("bin");
    QVERIFY(!QFileInfo::exists(programDir + "/PICTUREs"));
    const QString picture = AircraftPicturePath(programDir);
    QCOMPARE(picture, QDir::cleanPath(Installed("share/wingload/PICTUREs/destroyer01.jpg")));
    const QImage image(picture);
    QCOMPARE(image.size(), QSize(800, 560));
}

void TestInstall::installedProgramStartsOffscreen() {
    QTemporaryDir elsewhere;
    QVERIFY(elsewhere.isValid());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    // The user's stored settings neither steer the program nor get written.
    env.insert("XDG_CONFIG_HOME", elsewhere.path() + "/config");
    env.remove("WINGLOAD_RECORD");
    // Qt says this once the client window is made and shown: the program got through its
    // start-up to its message loop.
    env.insert("QT_LOGGING_RULES", "qt.qpa.backingstore.debug=true");
    const QByteArray shown = "qt.qpa.backingstore:";

    QProcess program;
    program.setProcessEnvironment(env);
    program.setWorkingDirectory(elsewhere.path());
    program.setReadChannel(QProcess::StandardError); // what waitForReadyRead waits for
    program.start(Installed("bin/wingload"), {});
    QVERIFY2(program.waitForStarted(30000), qPrintable(program.errorString()));
    QByteArray said;
    const QDeadlineTimer deadline(120000);
    while (!said.contains(shown) && program.state() == QProcess::Running &&
           !deadline.hasExpired()) {
        program.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime())));
        said += program.readAllStandardError();
    }
    QVERIFY2(said.contains(shown), said.constData());
    // Still up once its window is shown (a failing first paint ends it at once), until told.
    QVERIFY2(!program.waitForFinished(500), said.constData());
    QCOMPARE(program.state(), QProcess::Running);
    QCOMPARE(::kill(pid_t(program.processId()), SIGTERM), 0);
    QVERIFY(program.waitForFinished(30000));
    QCOMPARE(program.exitStatus(), QProcess::CrashExit);
}

void TestInstall::testingSwitchOffLeavesTestsOut() {
    QTemporaryDir build;
    QVERIFY(build.isValid());
    const RunResult r = Run(QStringLiteral(WL_CMAKE_COMMAND),
                            {"-S", QStringLiteral(WL_SOURCE_DIR), "-B", build.path(), "-G",
                             QStringLiteral(WL_CMAKE_GENERATOR), "-DBUILD_TESTING=OFF"});
    QVERIFY2(r.Finished && r.ExitCode == 0, Said(r).constData());
    // Every folder the build adds gets a folder of its own in the build tree.
    QVERIFY(QFileInfo::exists(build.filePath("src/app")));
    QVERIFY(QFileInfo::exists(build.filePath("sim")));
    QVERIFY(QFileInfo::exists(build.filePath("assets")));
    QVERIFY(!QFileInfo::exists(build.filePath("tests")));
    QVERIFY(!QFileInfo::exists(build.filePath("bench")));
}

QTEST_MAIN(TestInstall)
#include "tst_install.moc"
