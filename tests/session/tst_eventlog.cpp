// The events: their time text, their lines in the events file and the file beside the
// recording (continued, refused, a full disk), the pending alarms and their acknowledgement,
// and the red-zone watch's entries and exits.

#include "EventLog.h"
#include "FakeClock.h"
#include "FileSizeLimit.h"
#include "ZoneWatch.h"

#include "TextFormat.h"

#include <QFile>
#include <QLocale>
#include <QTemporaryDir>
#include <QtTest>

#include <clocale>
#include <cmath>

namespace {

// These tests drive the event log and the red-zone watch with a clock moved by hand, and compare
// the log's files byte by byte with the expected content. The expected files are put together from
// Header() and Line(), so lineHoldsEveryField, which spells the lines out in full, is what fixes
// their format. The clock is shared and not set back between tests: that test relies on running
// before the first one that advances it. A file that cannot be opened reads as empty here, so a
// missing file and an empty one look the same.
QByteArray Contents(const QString& name) {
    QFile file(name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Opening for writing alone truncates, so a file left by an earlier data row is replaced. The file
// closes on return, before the log opens it; a failure here aborts the whole run, since the test
// after it would mean nothing.
void Write(const QString& name, const QByteArray& data) {
    QFile file(name);
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size())
        qFatal("cannot write %s", qPrintable(name));
}

QByteArray HeaderBytes() {
    return QByteArray::fromStdString(TEventLog::Header());
}

} // namespace

// Qt Test runs the slots in the order they are declared, on one object, so the folder and the
// clock's position carry over from test to test. A test that leaves a file behind needs a name no
// other test expects to be new.
class TestEventLog : public QObject {
    Q_OBJECT
    QTemporaryDir Dir;
    TFakeClock Clock;

    QString File(const QString& name) const { return Dir.filePath(name); }

private slots:
    void timeTextHasTheOffsetFromUtc_data() {
        QTest::addColumn<int>("offset");
        QTest::addColumn<QString>("text");
        QTest::newRow("ahead") << 3600 << "2027-01-04T21:30:05.123+01:00";
        QTest::newRow("UTC") << 0 << "2027-01-04T21:30:05.123+00:00";
        // The offset is in seconds: -(10800 + 1800) = -12600, which must read -03:30. The sign
        // belongs to hours and minutes together.
        QTest::newRow("behind by half hours")
            << -(3 * 3600 + 1800) << "2027-01-04T21:30:05.123-03:30";
        QTest::newRow("quarter hours") << 5 * 3600 + 2700 << "2027-01-04T21:30:05.123+05:45";
    }
    void timeTextHasTheOffsetFromUtc() {
        QFETCH(int, offset);
        QFETCH(QString, text);
        const QDateTime t(QDate(2027, 1, 4), QTime(21, 30, 5, 123), Qt::OffsetFromUTC, offset);
        QCOMPARE(EventTimeText(t), text);
    }

    void eventsFileIsNamedFromTheRecording_data() {
        QTest::addColumn<QString>("recording");
        QTest::addColumn<QString>("events");
        QTest::newRow("csv") << "/data/run.csv"
                             << "/data/run.events.csv";
        // The ending is recognised in upper case too and gives way to a lower-case one, while the
        // rest of the name keeps its case.
        QTest::newRow("upper case") << "RUN.CSV"
                                    << "RUN.events.csv";
        QTest::newRow("dots") << "a.b.csv"
                              << "a.b.events.csv";
        QTest::newRow("no extension") << "run"
                                      << "run.events.csv";
    }
    void eventsFileIsNamedFromTheRecording() {
        QFETCH(QString, recording);
        QFETCH(QString, events);
        QCOMPARE(TEventLog::EventsFileName(recording), events);
    }

    // Whatever the locale, '.' and the exact value; sensor and detail quoted as RFC 4180 wants.
    void lineHoldsEveryField() {
        const QLocale saved;
        QLocale::setDefault(QLocale(QLocale::German));
        // Null when the system lacks this locale; the C library then keeps its '.', and only Qt's
        // German default puts the line to the test.
        const char* c = std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
        TSessionEvent e = MakeSensorEvent(Clock.Now(), TEventKind::RedZoneEntered,
                                          QStringLiteral("Вибродатчик \"1\""), -12.5L);
        e.Detail = QStringLiteral("a,b\r\nc");
        const std::string line = TEventLog::Line(e);
        // Both locales are process-wide and a failed QCOMPARE returns at once, so they are
        // restored before the first comparison; otherwise a failure here would spread to later
        // tests.
        QLocale::setDefault(saved);
        if (c)
            std::setlocale(LC_NUMERIC, "C");
        // The fields are time, kind, sensor, value, alarm flag and detail. Quotes inside the
        // sensor's name are doubled, and the detail keeps its line break, so one event can span
        // two lines of text.
        QCOMPARE(QString::fromStdString(line),
                 QStringLiteral("2027-01-04T21:30:05.123+01:00,red_zone_entered,"
                                "\"Вибродатчик \"\"1\"\"\",-12.5,1,\"a,b\r\nc\"\r\n"));
        // Without a sensor the value field is empty, not 0, which would read as a measurement; the
        // two quoted fields stay as empty quotes.
        const TSessionEvent plain = MakeEvent(Clock.Now(), TEventKind::RecordingStopped);
        QCOMPARE(TEventLog::Line(plain),
                 std::string("2027-01-04T21:30:05.123+01:00,recording_stopped,\"\",,0,\"\"\r\n"));
    }

    void valueTextReadsBackToTheVeryValue_data() {
        QTest::addColumn<QString>("value");
        QTest::newRow("tenth") << "0.1";
        QTest::newRow("negative zero") << "-0";
        QTest::newRow("long") << "-1234567890.12345678901";
        // Far below the smallest double, so a value that passed through double on its way would
        // come back as zero.
        QTest::newRow("tiny") << "3.6451995318824746025e-4951";
    }
    void valueTextReadsBackToTheVeryValue() {
        QFETCH(QString, value);
        Extended v = 0;
        QVERIFY(TextToFloat(value, v, QChar('.')));
        const std::string line = TEventLog::Line(
            MakeSensorEvent(Clock.Now(), TEventKind::RedZoneLeft, QStringLiteral("s"), v));
        // A plain split on commas works just because the sensor is "s" and the detail is empty;
        // the value is then the fourth field.
        const QStringList fields = QString::fromStdString(line).split(',');
        Extended back = 1;
        QVERIFY(TextToFloat(fields[3], back, QChar('.')));
        // -0 equals 0 in a comparison, so the sign is compared separately.
        QVERIFY(back == v && std::signbit(back) == std::signbit(v));
    }

    void acknowledgeClearsThePendingAlarms() {
        TEventLog log;
        QVERIFY(log.Add(MakeEvent(Clock.Now(), TEventKind::LinkLost)).Ok());
        QVERIFY(log.Add(MakeEvent(Clock.Now(), TEventKind::Reconnected)).Ok());
        QVERIFY(log.Add(MakeSensorEvent(Clock.Now(), TEventKind::RedZoneEntered,
                                        QStringLiteral("s"), 1))
                    .Ok());
        // Two of the three events are alarms: the lost link and the red-zone entry. The
        // reconnection does not count.
        QCOMPARE(log.PendingAlarms(), 2);
        Clock.Advance(5000);
        QVERIFY(log.Acknowledge(Clock.Now()).Ok());
        QCOMPARE(log.PendingAlarms(), 0);
        // Acknowledging adds an event of its own to the three, and its detail holds the number of
        // alarms it cleared.
        QCOMPARE(log.Events().size(), std::size_t(4));
        QVERIFY(log.Events()[0].Acknowledged);
        QVERIFY(!log.Events()[1].Acknowledged); // no alarm
        const TSessionEvent& ack = log.Events().back();
        QCOMPARE(ack.Kind, TEventKind::AlarmsAcknowledged);
        QCOMPARE(ack.Detail, QStringLiteral("2"));
        QCOMPARE(ack.Time, Clock.Now());
        QVERIFY(log.Acknowledge(Clock.Now()).Ok()); // none pending: nothing added
        QCOMPARE(log.Events().size(), std::size_t(4));
        // The count starts again at 1: alarms once acknowledged do not come back with a new one.
        QVERIFY(log.Add(MakeEvent(Clock.Now(), TEventKind::HarmonicAlarm)).Ok());
        QCOMPARE(log.PendingAlarms(), 1);
    }

    void fileGetsTheHeaderAndALineForEachEvent() {
        const QString name = File("new.events.csv");
        TEventLog log;
        QVERIFY(log.Add(MakeEvent(Clock.Now(), TEventKind::Connected)).Ok()); // before: memory only
        QVERIFY(log.OpenFile(name).Ok());
        QVERIFY(log.IsWriting());
        const TSessionEvent a = MakeEvent(Clock.Now(), TEventKind::RecordingStarted, name);
        const TSessionEvent b = MakeEvent(Clock.Now(), TEventKind::LinkLost, QStringLiteral("x"));
        QVERIFY(log.Add(a).Ok());
        QVERIFY(log.Add(b).Ok());
        QVERIFY(log.Acknowledge(Clock.Now()).Ok());
        // The file is read while the log still has it open, so each line must reach the file as it
        // is added, not when the log closes. The event added before OpenFile must not appear, and
        // the acknowledgement must.
        QCOMPARE(Contents(name),
                 HeaderBytes() + QByteArray::fromStdString(TEventLog::Line(a)) +
                     QByteArray::fromStdString(TEventLog::Line(b)) +
                     QByteArray::fromStdString(TEventLog::Line(log.Events().back())));
    }

    // A killed program's line cut short is cut off; the events go on after the whole lines.
    void existingFileIsContinued() {
        const QString name = File("old.events.csv");
        const QByteArray whole =
            HeaderBytes() + QByteArray::fromStdString(
                                TEventLog::Line(MakeEvent(Clock.Now(), TEventKind::Connected)));
        Write(name, whole + "2027-01-04T21:30:05.123+01:00,link_lo");
        TEventLog log;
        QVERIFY(log.OpenFile(name).Ok());
        const TSessionEvent e = MakeEvent(Clock.Now(), TEventKind::Disconnected);
        QVERIFY(log.Add(e).Ok());
        // One header, the old whole line and the new one: a second header or a remnant of the cut
        // line would break the equality.
        QCOMPARE(Contents(name), whole + QByteArray::fromStdString(TEventLog::Line(e)));
    }

    void otherFilesAreRefusedAndLeftAlone_data() {
        QTest::addColumn<QByteArray>("data");
        // Being a CSV file with a header line is not enough; the header must be the events' own.
        QTest::newRow("a recording") << QByteArray("time,stamp,vibrometer0\r\n1,2,3\r\n");
        QTest::newRow("short") << QByteArray("time");
        QTest::newRow("text") << QByteArray("notes\n");
    }
    void otherFilesAreRefusedAndLeftAlone() {
        QFETCH(QByteArray, data);
        const QString name = File("other.csv");
        Write(name, data);
        TEventLog log;
        const TStatus opened = log.OpenFile(name);
        QVERIFY(!opened.Ok());
        QVERIFY(!opened.Reason().isEmpty());
        QVERIFY(!log.IsWriting());
        QCOMPARE(Contents(name), data);
    }

    // A full disk: the failed line is taken back, the failure answered once, nothing more
    // written; the events stay in memory.
    void failedWriteIsReportedAndStopsTheFile() {
        const QString name = File("full.events.csv");
        TEventLog log;
        QVERIFY(log.OpenFile(name).Ok());
        const TSessionEvent e = MakeEvent(Clock.Now(), TEventKind::RecordingStarted, name);
        const std::string line = TEventLog::Line(e);
        TStatus second = TStatus::Success();
        {
            // Room for the header, one line and half of the next. With a line of 60 bytes, the
            // limit is the header plus 90: the first Add fits, the second stops after 30 bytes,
            // which the log must then remove.
            FileSizeLimit limit(rlim_t(TEventLog::Header().size() + line.size() + line.size() / 2));
            QVERIFY(limit.Active);
            QVERIFY(log.Add(e).Ok());
            // The result is kept outside the block so that it is checked after the limit object is
            // gone.
            second = log.Add(e);
        }
        QVERIFY(!second.Ok());
        // Just the beginning is compared, because what follows may depend on the system's own
        // error text.
        QVERIFY2(
            second.Reason().startsWith(QStringLiteral("Запись событий в файл\n%1\n").arg(name)),
            qPrintable(second.Reason()));
        QVERIFY(!log.IsWriting());
        QCOMPARE(Contents(name), HeaderBytes() + QByteArray::fromStdString(line));
        QVERIFY(log.Add(e).Ok()); // memory only now
        // Three calls to Add give three events, the one whose write failed among them.
        QCOMPARE(log.Events().size(), std::size_t(3));
        QCOMPARE(Contents(name), HeaderBytes() + QByteArray::fromStdString(line));
    }

    void zoneWatchTellsEntriesAndExits() {
        TZoneWatch watch(Clock);
        struct TStep {
            int Sensor;
            bool Red;
            int Kind; // -1: no event, else the TEventKind
        };
        // The steps of two sensors are interleaved to show that each has a state of its own:
        // sensor 1 enters while sensor 0 is already red, and stays red when sensor 0 leaves.
        const TStep steps[] = {
            {0, false, -1},
            {0, true, int(TEventKind::RedZoneEntered)},
            {0, true, -1},
            {1, true, int(TEventKind::RedZoneEntered)}, // first seen in the red zone
            {0, false, int(TEventKind::RedZoneLeft)},
            {0, false, -1},
            {1, false, int(TEventKind::RedZoneLeft)},
        };
        Extended value = 10;
        for (const TStep& s : steps) {
            // Value and time change at each step, so an event that carried an earlier reading
            // would be caught: the entry in the second step must hold 12, not 11.
            value += 1;
            Clock.Advance(20);
            const std::optional<TSessionEvent> e =
                watch.Update(s.Sensor, QStringLiteral("s%1").arg(s.Sensor), value, s.Red);
            QCOMPARE(e.has_value(), s.Kind >= 0);
            QCOMPARE(watch.InRedZone(s.Sensor), s.Red);
            if (!e)
                continue;
            QCOMPARE(int(e->Kind), s.Kind);
            QCOMPARE(e->Sensor, QStringLiteral("s%1").arg(s.Sensor));
            QVERIFY(e->HasValue);
            QCOMPARE(double(e->Value), double(value));
            QCOMPARE(e->Time, Clock.Now());
            // An entry is an alarm and an exit is not, so the flag equals the zone's state.
            QCOMPARE(e->Alarm, s.Red);
        }
        watch.Update(2, QStringLiteral("s2"), 1, true);
        watch.Reset();
        QVERIFY(!watch.InRedZone(2));
        // A second red update in a row would normally give no event, as in the third step; after
        // Reset the sensor counts as first seen, and its entry is told again.
        QVERIFY(watch.Update(2, QStringLiteral("s2"), 1, true).has_value());
    }
};

QTEST_GUILESS_MAIN(TestEventLog)
#include "tst_eventlog.moc"
