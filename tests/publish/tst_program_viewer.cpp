// The program publishing and the program viewing, each a TProgram as the program's entry makes
// them, through a real mosquitto: the publisher's link to the data server reaches a viewer as
// its client window reports it; the viewer has no client window, its console says whose
// readings it shows, and after a whole spectrum window of the simulator's readings its gauges,
// its picture, its spectrum window and its spectrum are the publisher's, bit for bit.

#include "Dialogs.h"
#include "FindControl.h"
#include "Main.h"
#include "MqttPublisher.h"
#include "MqttSubscriber.h"
#include "Program.h"
#include "Rec1Block.h"
#include "SimSignals.h"
#include "TcpClient.h"
#include "TestBroker.h"
#include "UserApp01Main.h"
#include "Viewer.h"

#include <QtTest>

#include <cstring>

namespace {

const QString Prefix = QStringLiteral("e2e");

// The simulator's reading seq, as the client decodes its record.
TReading SimulatorReading(std::uint64_t seq) {
    const sim::TValues values = sim::SimReading(sim::DefaultConfig(), seq);
    TReading r;
    r.Stamp = QString::number(seq).rightJustified(8, QLatin1Char('0'));
    for (int i = 0; i < Rec1ValueCount; ++i)
        r.Values[std::size_t(i)] = sim::ValueAsRead(values[std::size_t(i)]);
    return r;
}

// The ten bytes of each long double, and each double whole: equal only when bit for bit.
QByteArray Bits(const std::vector<Extended>& values) {
    QByteArray bytes;
    for (const Extended v : values)
        bytes.append(reinterpret_cast<const char*>(&v), 10);
    return bytes;
}

// What a reading leaves in the console, as bytes to compare.
struct TShown {
    QByteArray Gauges, Samples, Spectrum;
    std::int32_t FillIndex = -1;
    int Harmonics = 0;
    QImage Picture;
};

TShown Shown(TUserApp01Form& console) {
    TShown s;
    std::vector<Extended> gauges;
    for (const TScopeEntry& e : console.Registry()) {
        if (e.LineScope())
            gauges.insert(gauges.end(), {e.LineScope()->Value, Extended(e.LineScope()->SampleCount),
                                         e.LineScope()->SampleSum});
        if (e.RingScope())
            gauges.insert(gauges.end(), {e.RingScope()->Value, Extended(e.RingScope()->SampleCount),
                                         e.RingScope()->SampleSum});
    }
    s.Gauges = Bits(gauges);
    s.Samples = Bits(console.SpectrumWindow().Samples);
    s.FillIndex = console.SpectrumWindow().FillIndex;
    s.Harmonics = console.SpectrumWindow().Spectrum.Length();
    for (int k = 0; k < s.Harmonics; ++k) {
        const double pair[2] = {double(console.SpectrumWindow().Spectrum[k].Amp),
                                double(console.SpectrumWindow().Spectrum[k].Phase)};
        s.Spectrum.append(reinterpret_cast<const char*>(pair), sizeof pair);
    }
    ImageControl* image = Child<ImageControl>(console, "Image1");
    if (image->PictureBitmap())
        s.Picture = image->PictureBitmap()->Image().copy();
    return s;
}

TProgramOptions Options(Dialogs& dialogs) {
    TProgramOptions options;
    options.UseDialogs = &dialogs;
    options.StoredSettings = false;
    return options;
}

} // namespace

class TestProgramViewer : public QObject {
    Q_OBJECT
    ScriptedDialogs Dialogs; // a real dialog would hang the headless run
    TTestBroker Broker;

private slots:
    void initTestCase() {
        if (const QString missing = TTestBroker::Missing(); !missing.isEmpty())
            QSKIP(qPrintable(missing));
        const TStatus started = Broker.Start();
        QVERIFY2(started, qPrintable(started.Reason()));
    }

    // The link to the data server as the client window's connection reports it: in the
    // client's status bar as before, and retained on the broker for every viewer.
    void linkStateIsPublished() {
        TProgramOptions publishing = Options(Dialogs);
        publishing.Publish = Broker.PublisherOptions(QStringLiteral("link"));
        TProgram publisher(publishing);
        QVERIFY(publisher.Publisher());
        QTRY_VERIFY_WITH_TIMEOUT(publisher.Publisher()->State() == TBrokerState::Connected, 20000);
        TViewer viewer;
        QString error;
        QVERIFY2(viewer.Start(Broker.ViewerOptions(QStringLiteral("link")), error),
                 qPrintable(error));
        QTRY_VERIFY_WITH_TIMEOUT(!viewer.Links.empty(), 20000);
        QCOMPARE(viewer.Links.back().State, TLinkState::Disconnected);

        const QString text = QStringLiteral("Подключено к 127.0.0.1:9");
        publisher.Client().TCPClient->OnStatus(TcpStatus::Connected, text);
        QCOMPARE(publisher.Client().StatusText(TStatusPanel::Connection), text);
        QTRY_COMPARE_WITH_TIMEOUT(viewer.Links.back().State, TLinkState::Connected, 20000);
        QCOMPARE(viewer.Links.back().Text, text);
        QCOMPARE(viewer.Links.back().Session, publisher.Publisher()->Session());
        publisher.Client().TCPClient->OnStatus(TcpStatus::Disconnected, QStringLiteral("Нет"));
        QTRY_COMPARE_WITH_TIMEOUT(viewer.Links.back().State, TLinkState::Disconnected, 20000);
    }

    void viewerShowsExactlyThePublishersValues() {
        TProgramOptions publishing = Options(Dialogs);
        publishing.Publish = Broker.PublisherOptions(Prefix);
        TProgram publisher(publishing);
        QVERIFY(!publisher.IsViewer());
        QVERIFY(publisher.Publisher());
        publisher.Show();
        publisher.Client().Button4Click(); // "Открыть": the console
        QTRY_VERIFY_WITH_TIMEOUT(publisher.Publisher()->State() == TBrokerState::Connected, 20000);

        TProgramOptions viewing = Options(Dialogs);
        viewing.Subscribe = Broker.ViewerOptions(Prefix);
        TProgram viewer(viewing);
        QVERIFY(viewer.IsViewer());
        QVERIFY(viewer.Subscriber());
        const QString designedTitle = publisher.Console().windowTitle();
        QCOMPARE(viewer.Console().windowTitle(),
                 designedTitle + QStringLiteral(" — просмотр mqtt://127.0.0.1:%1/wingload/e2e")
                                     .arg(Broker.MqttPort()));
        viewer.Show();
        QVERIFY(viewer.Console().isVisible());
        // The retained presence came through the subscription: it is in place.
        QTRY_VERIFY_WITH_TIMEOUT(viewer.SourceOnline(), 20000);
        QCOMPARE(viewer.SourceSession(), publisher.Publisher()->Session());

        int viewed = 0;
        viewer.Feed().Subscribe([&viewed](const TReading&) { ++viewed; });
        // A whole window of the followed vibrometer, then the reading that has it analysed.
        const int readings = publisher.Console().SpectrumWindow().WindowSize + 1;
        for (int k = 1; k <= readings; ++k) {
            publisher.Feed().Publish(SimulatorReading(std::uint64_t(k)));
            QCoreApplication::processEvents();
        }
        QTRY_COMPARE_WITH_TIMEOUT(viewed, readings, 20000);
        QCOMPARE(publisher.Publisher()->Counts().NotPublished, std::uint64_t(0));
        QCOMPARE(viewer.Subscriber()->Counts().Duplicates + viewer.Subscriber()->Counts().Missed,
                 std::uint64_t(0));

        const TShown sent = Shown(publisher.Console()), seen = Shown(viewer.Console());
        QVERIFY(sent.Harmonics > 0); // the window was analysed
        QCOMPARE(seen.Harmonics, sent.Harmonics);
        QVERIFY(seen.Spectrum == sent.Spectrum);
        QCOMPARE(seen.FillIndex, sent.FillIndex);
        QVERIFY(seen.Samples == sent.Samples);
        QVERIFY(!sent.Gauges.isEmpty());
        QVERIFY(seen.Gauges == sent.Gauges);
        QVERIFY(!sent.Picture.isNull());
        QVERIFY(seen.Picture == sent.Picture); // the gauges' texts as drawn
        QVERIFY(Dialogs.Calls.empty());
    }
};

QTEST_MAIN(TestProgramViewer)
#include "tst_program_viewer.moc"
