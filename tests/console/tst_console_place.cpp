// Where the floating oscillograph opens: at an Alt-clicked point or at the place the settings
// brought back, always wholly inside the console's client area.

#include "ConsoleFixture.h"
#include "TextFormat.h"

#include <QFrame>
#include <QtTest>

namespace {

// The console's client area as it is designed.
constexpr int ClientWidth = 849;
constexpr int ClientHeight = 711;

void Row(const char* name, const char* how, QPoint place, QPoint expected, QSize client = {}) {
    QTest::newRow(name) << QString(how) << place << expected << client;
}

} // namespace

class TestConsolePlace : public QObject {
    Q_OBJECT
    ScriptedDialogs Dialogs; // a real dialog would hang the headless run

private slots:
    void init() {
        ResetDecimalSeparator();
        QVERIFY(QFileInfo::exists(PictureFile()));
    }

    // "alt": an Alt-click on the picture where the console's client point `place` lies;
    // "stored": the top left the settings put into OscRect, then "Включить". `expected` is
    // the top left the oscillograph gets; `client` a size the console is given first.
    void oscillographStaysInside_data() {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QPoint>("place");
        QTest::addColumn<QPoint>("expected");
        QTest::addColumn<QSize>("client");
        Row("alt, inside", "alt", {120, 150}, {120, 150});
        Row("alt, fitting exactly in the corner", "alt", {549, 511}, {549, 511});
        Row("alt, near the right edge", "alt", {800, 200}, {549, 200});
        Row("alt, near the bottom edge", "alt", {300, 650}, {300, 511});
        Row("alt, near the bottom right corner", "alt", {810, 655}, {549, 511});
        Row("alt, a console smaller than the oscillograph", "alt", {40, 120}, {0, 0}, {250, 180});
        Row("stored, inside", "stored", {100, 140}, {100, 140});
        Row("stored, fitting exactly in the corner", "stored", {549, 511}, {549, 511});
        Row("stored, outside at the bottom right", "stored", {700, 600}, {549, 511});
        Row("stored, on the right edge", "stored", {848, 0}, {549, 0});
        Row("stored, on the bottom edge", "stored", {0, 710}, {0, 511});
        Row("stored, a console smaller than the oscillograph", "stored", {100, 100}, {0, 0},
            {200, 150});
        Row("stored, a console narrower than the oscillograph", "stored", {100, 100}, {0, 100},
            {280, 500});
    }
    void oscillographStaysInside() {
        QFETCH(QString, how);
        QFETCH(QPoint, place);
        QFETCH(QPoint, expected);
        QFETCH(QSize, client);
        TUserApp01Form form(Dialogs, PictureDir());
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QCOMPARE(form.size(), QSize(ClientWidth, ClientHeight));
        if (client.isValid())
            form.resize(client);
        if (how == "alt") {
            form.SetOscilographIndex(0);
            const QPoint onPicture = Child<ImageControl>(form, "Image1")->mapFrom(&form, place);
            QVERIFY(Child<ImageControl>(form, "Image1")->rect().contains(onPicture));
            Click(form, Qt::LeftButton, onPicture.x(), onPicture.y(), Qt::AltModifier);
        } else {
            // As the settings do: the stored top left, the oscillograph's size kept.
            form.OscRect = Rect(place.x(), place.y(), place.x() + 300, place.y() + 200);
            form.SetOscilographIndex(0);
        }
        QVERIFY(form.FloatingOscillograph());
        const QRect shown(expected, QSize(300, 200));
        QCOMPARE(form.FloatingOscillograph()->Panel->geometry(), shown);
        QCOMPARE(form.OscRect,
                 Rect(shown.left(), shown.top(), shown.left() + 300, shown.top() + 200));
        // The next one opens there again.
        form.SetOscilographIndex(1);
        form.SetOscilographIndex(0);
        QCOMPARE(form.FloatingOscillograph()->Panel->geometry(), shown);
        QCOMPARE(form.SelectedSensorIndex(), 0);
    }
};

QTEST_MAIN(TestConsolePlace)
#include "tst_console_place.moc"
