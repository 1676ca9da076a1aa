// The gauges draw what the platform draws: each scene's drawing calls, recorded from a real
// redraw, are the committed script, and that script drawn by our canvas gives the golden
// picture the platform drew for it (make_goldens.sh). Also the console's configuration from
// its sensor table, which the scenes are made of.

#include "CanvasScript.h"
#include "ConsoleGauges.h"
#include "Dialogs.h"
#include "GaugeFixture.h"
#include "GaugeScenes.h"

#include <QtTest>

class TestGaugeScenes : public QObject {
    Q_OBJECT

private slots:
    void scenes_data() {
        QTest::addColumn<int>("index");
        for (std::size_t i = 0; i < GaugeScenes().size(); ++i)
            QTest::newRow(GaugeScenes()[i].Name) << int(i);
    }
    void scenes() {
        QFETCH(int, index);
        const GaugeScene& scene = GaugeScenes()[std::size_t(index)];
        const QString base = QStringLiteral(WL_GAUGE_SCENES_DIR "/") + scene.Name;
        QFile file(base + QStringLiteral(".txt"));
        QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(file.fileName()));
        const QString committed = QString::fromUtf8(file.readAll());
        // The gauge still makes the calls the golden was drawn from.
        ScriptedDialogs messages;
        QCOMPARE(RecordScene(scene, messages), committed);
        QString error;
        const std::optional<Bitmap> ours = PlayScript(committed, &error);
        QVERIFY2(ours, qPrintable(error));
        const QImage golden = ReadPicture(base + QStringLiteral(".png"));
        QVERIFY(!golden.isNull());
        QCOMPARE(ours->Image().size(), golden.size());
        const PictureDiff d = ComparePictures(golden, ours->Image());
        QVERIFY(d.Inked > 0);
        QCOMPARE(d.Differing, 0);
    }

    // In the sector style the sector and the inner circle share one box and one outline: no
    // pixel of the sector's green outline shows beside the circle drawn over it.
    void sectorStaysInsideTheInnerCircle_data() {
        QTest::addColumn<double>("value");
        QTest::newRow("a third") << 300.0;
        QTest::newRow("red") << 750.0;
        QTest::newRow("the top") << 900.0;
    }
    void sectorStaysInsideTheInnerCircle() {
        QFETCH(double, value);
        PictureFixture fx(300, 200);
        TRingScope g(fx.Image(), 0, 0, 110);
        SetupRingScope(g, SensorTable[6]);
        g.SetStyle(1);
        g.SetValue(value);
        // The inside of the inner circle, its outline excluded, from the same canvas.
        Bitmap disc(110, 110);
        Canvas& c = disc.GetCanvas();
        c.Pen.Color = clBlack;
        c.Brush.Color = clRed;
        c.Ellipse(20, 20, 90, 90);
        int green = 0;
        for (int y = 0; y < 110; ++y)
            for (int x = 0; x < 110; ++x)
                if (fx.Pixel(x, y) == g.ValueColor) {
                    ++green;
                    QVERIFY2(disc.Pixel(x, y) == clRed,
                             qPrintable(QString("%1, %2").arg(x).arg(y)));
                }
        QVERIFY(green > 0); // the sector's radial edges
    }

    // Every row of the table passes the gauges' own checks, so the console's configuration
    // raises no message, and each gauge lands where the table puts it.
    void consoleConfiguration() {
        ScriptedDialogs dialogs;
        PictureFixture fx(800, 560);
        ConsoleGauges gauges(fx.Image(), dialogs);
        QVERIFY(dialogs.Calls.empty());
        for (std::size_t i = 0; i < SensorTable.size(); ++i) {
            const TSensorConfig& row = SensorTable[i];
            const TRect r = gauges.Bounds(i);
            QCOMPARE(r.Left, row.X);
            QCOMPARE(r.Top, row.Y);
            if (row.Kind == 'R') {
                const TRingScope& g = *gauges.Rings[i];
                QCOMPARE(r, Rect(row.X, row.Y, row.X + 110, row.Y + 110));
                QCOMPARE(g.Caption, row.Name); // "Скорость" is kept whole: 8 characters
                QCOMPARE(g.MaxValue, row.MaxValue);
                QCOMPARE(g.YellowZone, row.YellowZone);
                QCOMPARE(g.RedZone, row.RedZone);
                QVERIFY(g.Transparent);
            } else {
                const TLineScope& g = *gauges.Lines[i];
                QCOMPARE(g.Value, 0.0L); // the middle of every symmetric scale
                QCOMPARE(g.Length, 180);
                QCOMPARE(g.Style, 1);
                QVERIFY(!g.Transparent && g.Visible);
                QCOMPARE(g.YellowZone, row.YellowZone);
                QCOMPARE(g.RedZone, row.RedZone);
            }
        }
        QCOMPARE(gauges.Bounds(6), Rect(50, 350, 160, 460));
        QCOMPARE(gauges.Bounds(7), Rect(50, 200, 160, 310));
    }
};

QTEST_MAIN(TestGaugeScenes)
#include "tst_gaugescenes.moc"
