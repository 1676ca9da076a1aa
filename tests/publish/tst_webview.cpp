// The web view in headless Chromium, served by the tests' broker from the build's web view
// folder, while a publisher publishes the simulator's readings every 20 ms: the page, logged
// in as the viewer, shows on its gauges exactly the value texts of the reading it names, and
// the link state and the events. Its screenshot goes to $WL_SCREENSHOTS/web-view.png, or into
// the build folder.

#include "PublishTesting.h"
#include "SensorTable.h"
#include "SimSignals.h"
#include "TextFormat.h"
#include "ValueText.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTimer>

#include <map>

class TestWebView : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void pageShowsThePublishedValues();

private:
    void StartPage(QProcess& page, const TTestBroker& broker, const QString& shot) const;
    // What the page showed against what was published, reading by number.
    static void CheckShown(const QJsonObject& shown, const std::string& session,
                           const std::map<std::uint64_t, QStringList>& published);

    QString Node, Chromium;
};

namespace {

QString Screenshot() {
    const QString dir = qEnvironmentVariableIsSet("WL_SCREENSHOTS")
                            ? qEnvironmentVariable("WL_SCREENSHOTS")
                            : QStringLiteral(WL_TEST_OUTPUT_DIR);
    QDir().mkpath(dir);
    return QDir(dir).filePath(QStringLiteral("web-view.png"));
}

// The simulator's reading seq as the program decodes it: from the text of its record fields.
TReading SimulatorReading(std::uint64_t seq) {
    static const sim::TSimConfig config = sim::DefaultConfig();
    const sim::TValues values = sim::SimReading(config, seq);
    TReading r;
    r.Stamp = QStringLiteral("%1").arg(seq, 8, 10, QLatin1Char('0'));
    for (int i = 0; i < Rec1ValueCount; ++i) {
        std::string field;
        AppendDoubleText(field, values[std::size_t(i)]);
        TextToFloat(QString::fromStdString(field), r.Values[std::size_t(i)], QChar('.'));
    }
    return r;
}

QStringList GaugeTexts(const TReading& r) {
    QStringList texts;
    for (int i = 0; i < SensorCount; ++i) {
        std::string text;
        AppendValueText(text, r.Values[std::size_t(i)]);
        texts << QString::fromStdString(text);
    }
    return texts;
}

} // namespace

void TestWebView::initTestCase() {
    if (const QString missing = TTestBroker::Missing(); !missing.isEmpty())
        QSKIP(qPrintable(missing));
    Node = QStandardPaths::findExecutable(QStringLiteral("node"));
    Chromium = QStandardPaths::findExecutable(QStringLiteral("chromium"));
    if (Node.isEmpty() || Chromium.isEmpty())
        QSKIP("node or chromium is not installed (./run setup installs them)");
    if (!QFile::exists(QStringLiteral(WL_WEB_VIEW_DIR "/mqtt.js")))
        QSKIP("the web view was built without its MQTT client (no browserify or node-mqtt)");
}

void TestWebView::StartPage(QProcess& page, const TTestBroker& broker, const QString& shot) const {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("NODE_PATH"), QStringLiteral(WL_NODE_PATH));
    env.insert(QStringLiteral("WL_VIEWER_PASSWORD"), broker.ViewerPassword());
    env.insert(QStringLiteral("WL_CHROMIUM"), Chromium);
    page.setProcessEnvironment(env);
    page.start(Node, {QStringLiteral(WL_WEB_VIEW_SCRIPT),
                      QStringLiteral("http://127.0.0.1:%1/").arg(broker.WebSocketPort()),
                      QStringLiteral("viewer"), QStringLiteral("wingload/web"), shot,
                      QStringLiteral("25")});
}

void TestWebView::CheckShown(const QJsonObject& shown, const std::string& session,
                             const std::map<std::uint64_t, QStringList>& published) {
    QVERIFY2(shown.value("error").toString().isEmpty(),
             qPrintable(shown.value("error").toString()));
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("^Reading (\\d+) of session (\\S+),"))
            .match(shown.value("reading").toString());
    QVERIFY2(m.hasMatch(), qPrintable(shown.value("reading").toString()));
    QCOMPARE(m.captured(2), QString::fromStdString(session));
    const auto reading = published.find(m.captured(1).toULongLong());
    QVERIFY(reading != published.end());
    QStringList values;
    for (const QJsonValue v : shown.value("values").toArray())
        values << v.toString();
    QCOMPARE(values, reading->second);
    const QString text = shown.value("text").toString();
    for (const QString& value : reading->second)
        QVERIFY2(text.contains(value), qPrintable(value));
    for (int i = 0; i < SensorCount; ++i)
        QVERIFY(text.contains(SensorTable[std::size_t(i)].Name));
    QVERIFY(text.contains(QStringLiteral("link: connected")));
    QVERIFY(text.contains(QStringLiteral("127.0.0.1:9100")));
    QVERIFY(text.contains(QStringLiteral("session: НАЧАЛО СЕАНСА")));
}

void TestWebView::pageShowsThePublishedValues() {
    TTestBroker broker;
    const TStatus started = broker.Start(QStringLiteral(WL_WEB_VIEW_DIR));
    QVERIFY2(started, qPrintable(started.Reason()));
    auto publisher = StartPublisher(broker.PublisherOptions("web"));
    QVERIFY(publisher);
    QTRY_VERIFY_WITH_TIMEOUT(publisher->State() == TBrokerState::Connected, 20000);
    publisher->PublishLink(TLinkState::Connected, QStringLiteral("127.0.0.1:9100"));
    publisher->PublishEvent(QStringLiteral("session"), QStringLiteral("НАЧАЛО СЕАНСА"));

    // The publisher's numbers count its readings from 1: reading n is the n-th published.
    std::map<std::uint64_t, QStringList> published;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        const std::uint64_t n = published.size() + 1;
        const TReading r = SimulatorReading(n);
        QCOMPARE(publisher->Publish(r), TPublishOutcome::Published);
        published[n] = GaugeTexts(r);
    });
    poll.start(20);

    QProcess page;
    const QString shot = Screenshot();
    StartPage(page, broker, shot);
    QTRY_VERIFY_WITH_TIMEOUT(page.state() == QProcess::NotRunning, 120000);
    poll.stop();
    const QByteArray out = page.readAllStandardOutput();
    QVERIFY2(page.exitCode() == 0, page.readAllStandardError().constData());
    CheckShown(QJsonDocument::fromJson(out).object(), publisher->Session(), published);
    if (QTest::currentTestFailed())
        return;
    QVERIFY(QFileInfo(shot).size() > 0);
    qInfo("screenshot: %s", qPrintable(shot));
}

QTEST_GUILESS_MAIN(TestWebView)
#include "tst_webview.moc"
