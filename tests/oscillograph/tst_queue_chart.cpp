// The sample queue and the strip chart: geometry, mapping, trace, zones, grid and menu.

#include "Oscillograph02.h"

#include "Canvas.h"
#include "Dialogs.h"
#include "OscTitleLabel.h"
#include "TextFormat.h"

#include <QAction>
#include <QFrame>
#include <QMenu>
#include <QStyle>
#include <QStyleFactory>
#include <QtTest>

#include <cmath>
#include <limits>
#include <vector>

Q_DECLARE_METATYPE(TRect)

namespace {

std::vector<Extended> Walk(TQueue1& q) {
    std::vector<Extended> out;
    if (q.Seek(TSeekMode::Head)) {
        out.push_back(q.Current());
        while (q.Seek(TSeekMode::Next))
            out.push_back(q.Current());
    }
    return out;
}

int CountReachable(const TQueue1& q) {
    int n = 0;
    for (const TItem1* p = q.Head.get(); p != nullptr; p = p->Next.get())
        ++n;
    return n;
}

// The chart mapping worked out independently of the class: a 246 x 80 chart by default.
int ExpectedX(int w, int index) {
    return 50 + int((Extended(w - 55) / 50) * index);
}
int ExpectedY(int h, Extended scaleMax, Extended v) {
    const int h2 = h / 2;
    return h2 - int(std::trunc(v * (Extended(h2) / scaleMax)));
}

QAction* MenuItem(TOscillograph& osc, const char* name) {
    return osc.Menu->findChild<QAction*>(QString::fromLatin1(name));
}

bool AnyPixel(const Bitmap& b, TColor c, int left, int top, int right, int bottom) {
    for (int y = std::max(0, top); y < std::min(b.Height(), bottom); ++y)
        for (int x = std::max(0, left); x < std::min(b.Width(), right); ++x)
            if (b.Pixel(x, y) == c)
                return true;
    return false;
}

// True when every pixel of the box has colour c.
bool OnlyColour(const Bitmap& b, TColor c, int left, int top, int right, int bottom) {
    for (int y = std::max(0, top); y < std::min(b.Height(), bottom); ++y)
        for (int x = std::max(0, left); x < std::min(b.Width(), right); ++x)
            if (b.Pixel(x, y) != c)
                return false;
    return true;
}

// The values the grid labels with the default step, reached as the grid reaches them: zero, then
// stepping down and up from it short of the scale's ends.
std::vector<Extended> LabelledValues(Extended scale) {
    const Extended step = scale / 5;
    std::vector<Extended> values{0};
    Extended v = -step;
    while (v > -scale) {
        values.push_back(v);
        v -= step;
    }
    v = step;
    while (v < scale) {
        values.push_back(v);
        v += step;
    }
    return values;
}

void Feed(TOscillograph& osc, const std::vector<Extended>& values) {
    for (Extended v : values)
        osc.AddValue(v);
    osc.Repaint();
}

} // namespace

class TestQueueChart : public QObject {
    Q_OBJECT

private slots:
    void init() {
        SetDecimalSeparator(QLatin1Char('.'));
        Parent = std::make_unique<QWidget>();
        Parent->resize(800, 600);
        Dlg = std::make_unique<ScriptedDialogs>();
    }
    void cleanup() {
        Dlg.reset();
        Parent.reset();
        ResetDecimalSeparator();
    }

    // ---- the sample queue ----

    void queueCreateDefaults() {
        TQueue1 q(*Dlg);
        QVERIFY(!q.Head && q.Tail == nullptr && q.Cursor == nullptr);
        QCOMPARE(q.Count, 0);
        QCOMPARE(q.Capacity, 10);
        QCOMPARE(double(q.Current()), 0.0);
        QVERIFY(!q.Seek(TSeekMode::Head));
        QVERIFY(!q.Seek(TSeekMode::Next));
    }

    void queueKeepsNewest() {
        TQueue1 q(*Dlg);
        q.SetCapacity(50);
        for (int i = 1; i <= 51; ++i)
            q.Add(i);
        QCOMPARE(q.Count, 50);
        QCOMPARE(CountReachable(q), 50);
        const std::vector<Extended> got = Walk(q);
        QCOMPARE(int(got.size()), 50);
        for (int i = 0; i < 50; ++i)
            QCOMPARE(double(got[i]), double(i + 2));
        QVERIFY(q.Tail->Next == nullptr);
        QCOMPARE(double(q.Tail->Value), 51.0);
        QVERIFY(q.Cursor == nullptr); // a complete walk leaves no cursor
        QVERIFY(Dlg->Calls.empty());
    }

    void queueAppendCursor() {
        TQueue1 q(*Dlg);
        q.Append(7);
        QVERIFY(q.Cursor == q.Head.get());
        QCOMPARE(double(q.Current()), 7.0); // at once, without a Seek
        q.Append(8);
        QCOMPARE(double(q.Current()), 7.0); // the cursor stays on the first node
        QVERIFY(q.Seek(TSeekMode::Next));
        QCOMPARE(double(q.Current()), 8.0);
        q.Append(9);
        QCOMPARE(double(q.Current()), 8.0);
        QCOMPARE(q.Count, 3);
    }

    void queueAppendHasNoCapacityCheck() {
        TQueue1 q(*Dlg);
        for (int i = 0; i < 15; ++i)
            q.Append(i);
        QCOMPARE(q.Count, 15);
        QCOMPARE(CountReachable(q), 15);
    }

    void queueRemoveHeadUnderCursor() {
        TQueue1 q(*Dlg);
        q.Add(1);
        q.Add(2);
        q.Add(3);
        QVERIFY(q.Seek(TSeekMode::Head));
        q.RemoveHead();
        QVERIFY(q.Cursor == q.Head.get());
        QCOMPARE(double(q.Current()), 2.0);
        QCOMPARE(q.Count, 2);
        // A cursor elsewhere is left alone.
        QVERIFY(q.Seek(TSeekMode::Next));
        q.RemoveHead();
        QCOMPARE(double(q.Current()), 3.0);
        QCOMPARE(q.Count, 1);
        QVERIFY(Dlg->Calls.empty());
    }

    void queueRemoveOnlyNode() {
        TQueue1 q(*Dlg);
        q.Add(5);
        q.RemoveHead();
        QVERIFY(!q.Head && q.Tail == nullptr && q.Cursor == nullptr);
        QCOMPARE(q.Count, 0);
        q.RemoveHead(); // on an empty queue: still empty
        QCOMPARE(q.Count, 0);
        QVERIFY(Dlg->Calls.empty());
    }

    void queueAlarmWhenCountOutOfStep() {
        TQueue1 q(*Dlg);
        q.Add(1);
        q.Add(2);
        q.Count = 1; // the bookkeeping has gone wrong
        q.RemoveHead();
        QCOMPARE(Dlg->MessageTexts(), QStringList{QStringLiteral("Авария Queue")});
        QCOMPARE(Dlg->Calls[0].MsgKind, TMsgKind::mtPlain);
        QCOMPARE(Dlg->Calls[0].Buttons, TMsgButtons::mbOK);
        // The removal is completed all the same.
        QCOMPARE(CountReachable(q), 1);
        QCOMPARE(double(q.Head->Value), 2.0);
        QVERIFY(q.Tail == q.Head.get());
    }

    void queueSeekAfterWalk() {
        TQueue1 q(*Dlg);
        q.Add(1);
        q.Add(2);
        QCOMPARE(int(Walk(q).size()), 2);
        QVERIFY(!q.Seek(TSeekMode::Next));
        QVERIFY(!q.Seek(TSeekMode::Next));
        QCOMPARE(double(q.Current()), 0.0);
        QVERIFY(q.Seek(TSeekMode::Head));
        QCOMPARE(double(q.Current()), 1.0);
    }

    void queueSeekUnknownKind_data() {
        QTest::addColumn<char>("kind");
        QTest::newRow("lower h") << 'h';
        QTest::newRow("X") << 'X';
        QTest::newRow("nul") << '\0';
    }
    void queueSeekUnknownKind() {
        QFETCH(char, kind);
        TQueue1 q(*Dlg);
        q.Add(1);
        q.Add(2);
        q.Add(3);
        QVERIFY(q.Seek(TSeekMode::Head));
        QVERIFY(q.Seek(TSeekMode::Next));
        TItem1* before = q.Cursor;
        QVERIFY(!q.Seek(TSeekMode(kind)));
        QVERIFY(q.Cursor == before);
        QCOMPARE(double(q.Current()), 2.0);
    }

    void queueSetCapacity_data() {
        QTest::addColumn<int>("n");
        QTest::addColumn<int>("capacity");
        QTest::addColumn<int>("count");
        QTest::newRow("zero keeps") << 0 << 10 << 3;
        QTest::newRow("negative keeps") << -4 << 10 << 3;
        QTest::newRow("same empties") << 10 << 10 << 0;
        QTest::newRow("other empties") << 25 << 25 << 0;
    }
    void queueSetCapacity() {
        QFETCH(int, n);
        QFETCH(int, capacity);
        QFETCH(int, count);
        TQueue1 q(*Dlg);
        q.Add(1);
        q.Add(2);
        q.Add(3);
        q.SetCapacity(n);
        QCOMPARE(q.Capacity, capacity);
        QCOMPARE(q.Count, count);
        QCOMPARE(CountReachable(q), count);
        if (count == 0)
            QVERIFY(q.Tail == nullptr && q.Cursor == nullptr);
    }

    void queueClearKeepsCapacity() {
        TQueue1 q(*Dlg);
        q.SetCapacity(4);
        for (int i = 0; i < 6; ++i)
            q.Add(i);
        q.Clear();
        QCOMPARE(q.Count, 0);
        QCOMPARE(q.Capacity, 4);
        QVERIFY(!q.Head && q.Tail == nullptr && q.Cursor == nullptr);
        QCOMPARE(double(q.Current()), 0.0);
    }

    // ---- construction ----

    void createGeometry_data() {
        QTest::addColumn<TRect>("rect");
        QTest::addColumn<QRect>("panel");
        QTest::newRow("small grows") << TRect{10, 10, 110, 60} << QRect(10, 10, 250, 120);
        QTest::newRow("negative left") << TRect{-20, 5, 300, 205} << QRect(0, 5, 300, 200);
        QTest::newRow("negative top") << TRect{30, -8, 330, 100} << QRect(30, 0, 300, 120);
        QTest::newRow("large kept") << TRect{0, 0, 300, 200} << QRect(0, 0, 300, 200);
    }
    void createGeometry() {
        QFETCH(TRect, rect);
        QFETCH(QRect, panel);
        TOscillograph osc(Parent.get(), rect, *Dlg);
        QCOMPARE(osc.Panel->parentWidget(), Parent.get());
        QCOMPARE(osc.Panel->geometry(), panel);
        QCOMPARE(osc.BoundsRect, (TRect{panel.x(), panel.y(), panel.x() + panel.width(),
                                        panel.y() + panel.height()}));
        const int pw = panel.width();
        const int ph = panel.height();
        QCOMPARE(osc.Image->parentWidget(), osc.Panel.get());
        QCOMPARE(osc.Image->geometry(), QRect(2, 20, pw - 4, ph - 40));
        QCOMPARE(osc.GetDrawBitmap()->Width(), pw - 4);
        QCOMPARE(osc.GetDrawBitmap()->Height(), ph - 40);
        QCOMPARE(osc.GetDrawBitmap()->PixelFormat(), TPixelFormat::pf24bit);
        QCOMPARE(osc.ValueLabel->geometry(), QRect(2, ph - 18, pw - 4, 16));
        QCOMPARE(osc.GetTitleLabel()->geometry(), QRect(2, 3, pw - 4, 16));
        QVERIFY(!osc.Panel->isHidden());
    }

    void createDefaults() {
        TOscillograph osc(Parent.get(), TRect{10, 10, 110, 60}, *Dlg);
        QCOMPARE(osc.Title, QString());
        QCOMPARE(osc.Units, QString());
        QCOMPARE(double(osc.ScaleMax), 100.0);
        QCOMPARE(double(osc.ScaleStep), 20.0);
        QCOMPARE(osc.GetCapacity(), 50);
        QCOMPARE(osc.Queue->Capacity, 50);
        QCOMPARE(osc.Queue->Count, 0);
        QCOMPARE(osc.GridStepX, 10);
        QVERIFY(!osc.DigitalView && !osc.IncrementMode && osc.ZonesOn && !osc.GetRecording());
        QCOMPARE(double(osc.LastValue), 0.0);
        QCOMPARE(osc.GetPointIndex(), 0);
        QCOMPARE(osc.CurveColor, RGB(0, 255, 0));
        QCOMPARE(osc.BackColor, RGB(64, 64, 64));
        QCOMPARE(osc.GridColor, RGB(128, 128, 128));
        QCOMPARE(osc.TextColor, RGB(255, 255, 255));
        QCOMPARE(double(osc.YellowLevel), 70.0);
        QCOMPARE(double(osc.RedLevel), 90.0);
        QCOMPARE(osc.YellowColor, RGB(255, 255, 0));
        QCOMPARE(osc.RedColor, RGB(255, 0, 0));
        QCOMPARE(osc.RecordPoints, 200);
        QCOMPARE(osc.GetRecordedCount(), 0);
        QVERIFY(osc.GetRecordLines() && osc.GetRecordLines()->isEmpty());
        QCOMPARE(osc.GetTitleLabel()->text(), QString());
        QCOMPARE(osc.ValueLabel->text(), QString());
        // The bitmap is cleared to the background, but the chart shows nothing yet.
        QCOMPARE(osc.GetDrawBitmap()->Pixel(100, 40), osc.BackColor);
        QVERIFY(osc.Image->PictureBitmap() == nullptr);
    }

    void menuItems() {
        TOscillograph osc(Parent.get(), TRect{0, 0, 300, 200}, *Dlg);
        QCOMPARE(osc.Menu->objectName(), QStringLiteral("Menu"));
        QCOMPARE(osc.Menu->parent(), osc.Image.get());
        QCOMPARE(osc.Image->PopupMenu(), osc.Menu.get());
        QVERIFY(osc.Image->AutoPopup);
        const QList<QAction*> items = osc.Menu->actions();
        QCOMPARE(items.size(), 6);
        const char* names[] = {"M_ZONE", "M_DIGIT", "M_INC", "M_SEP", "M_SET_PNT", "M_RUN_PNT"};
        const QString captions[] = {"Пороговые зоны",
                                    "Цифровой вид",
                                    "Приращение",
                                    "", // a separator carries no text
                                    "Число точек для записи в файл",
                                    "Начать запись точек в файл"};
        const int tags[] = {1, 2, 3, 0, 4, 5};
        const bool checked[] = {true, false, false, false, false, false};
        for (int i = 0; i < 6; ++i) {
            QCOMPARE(items[i]->objectName(), QString::fromLatin1(names[i]));
            QCOMPARE(items[i]->text(), captions[i]);
            QCOMPARE(items[i]->data().toInt(), tags[i]);
            QCOMPARE(items[i]->isChecked(), checked[i]);
            QVERIFY(items[i]->isEnabled());
            QVERIFY(items[i]->shortcut().isEmpty());
        }
        QVERIFY(items[3]->isSeparator());
        QVERIFY(items[0]->isCheckable() && items[1]->isCheckable() && items[2]->isCheckable());
    }

    // Under Fusion a separator with a text is drawn as a section heading showing that text; the
    // menu's separator must be the thin line between the switches and the recording items.
    void separatorIsALineNotAHeading() {
        // Made first, so that it outlives the menu that uses it.
        std::unique_ptr<QStyle> fusion(QStyleFactory::create(QStringLiteral("Fusion")));
        QVERIFY(fusion);
        TOscillograph osc(Parent.get(), TRect{0, 0, 300, 200}, *Dlg);
        osc.Menu->setStyle(fusion.get());
        osc.Menu->ensurePolished();
        QAction* sep = MenuItem(osc, "M_SEP");
        QAction* zone = MenuItem(osc, "M_ZONE");
        const int sepHeight = osc.Menu->actionGeometry(sep).height();
        QVERIFY2(sepHeight < osc.Menu->actionGeometry(zone).height() / 2,
                 qPrintable(QStringLiteral("separator %1 px high").arg(sepHeight)));
    }

    void rightClickPopsUpMenu() {
        Parent->show();
        TOscillograph osc(Parent.get(), TRect{0, 0, 300, 200}, *Dlg);
        QVERIFY(!osc.Menu->isVisible());
        QTest::mouseClick(osc.Image.get(), Qt::RightButton, {}, QPoint(60, 40));
        QTRY_VERIFY(osc.Menu->isVisible());
        osc.Menu->close();
    }

    void freeRemovesPanel() {
        auto osc = std::make_unique<TOscillograph>(Parent.get(), TRect{0, 0, 300, 200}, *Dlg);
        QPointer<QFrame> panel = osc->Panel.get();
        QPointer<QMenu> menu = osc->Menu.get();
        osc.reset();
        QVERIFY(panel.isNull());
        QVERIFY(menu.isNull());
        QVERIFY(Parent->findChildren<QFrame*>().isEmpty());
    }

    void freeAfterParentIsGone() {
        auto osc = std::make_unique<TOscillograph>(Parent.get(), TRect{0, 0, 300, 200}, *Dlg);
        QPointer<QFrame> panel = osc->Panel.get();
        QPointer<QMenu> menu = osc->Menu.get();
        Parent.reset(); // the parent takes the panel and its controls with it
        QVERIFY(panel.isNull());
        QVERIFY(menu.isNull());
        osc.reset(); // must not destroy them a second time (a double delete would crash here)
    }

    // ---- mapping and trace ----

    void traceMapping_data() {
        QTest::addColumn<double>("value");
        // Trunc rounds toward zero: -25.5 maps to 40 + 10, not 40 + 11.
        QTest::newRow("positive fraction") << 25.5;
        QTest::newRow("negative fraction") << -25.5;
        QTest::newRow("small") << 3.0;
        QTest::newRow("near top") << 97.0;
        QTest::newRow("near bottom") << -97.0; // -38.8 goes to -38, not to the nearer -39
    }
    void traceMapping() {
        QFETCH(double, value);
        TOscillograph osc(Parent.get(), TRect{10, 10, 110, 60}, *Dlg);
        osc.ZonesOn = false;
        const int w = 246, h = 80;
        std::vector<Extended> samples(50, 0);
        samples[48] = value;
        samples[49] = value;
        Feed(osc, samples);
        const Bitmap& b = *osc.GetDrawBitmap();
        const int y = ExpectedY(h, 100, value);
        const int x0 = ExpectedX(w, 48), x1 = ExpectedX(w, 49);
        QCOMPARE(x0, 233);
        QCOMPARE(x1, 237);
        for (int x = x0 + 1; x < x1; ++x)
            QCOMPARE(b.Pixel(x, y), osc.CurveColor);
        QVERIFY(b.Pixel(x1, y) != osc.CurveColor); // lines leave out their end pixel
        QVERIFY(b.Pixel(x0 + 2, y + 1) != osc.CurveColor);
        QVERIFY(b.Pixel(x0 + 2, y - 1) != osc.CurveColor);
        QCOMPARE(osc.GetPointIndex(), 50);
        QCOMPARE(double(osc.LastValue), value);
        // The image shows what was drawn.
        QVERIFY(osc.Image->PictureBitmap() != nullptr);
        QCOMPARE(osc.Image->PictureBitmap()->Image(), b.Image());
    }

    void traceOnSmallerScale() {
        TOscillograph osc(Parent.get(), TRect{0, 0, 300, 200}, *Dlg); // 296 x 160
        osc.SetScaleMax(3);
        osc.ZonesOn = false;
        Feed(osc, {-1.3, -1.3, -1.3});
        const int y = ExpectedY(160, 3, -1.3);
        QCOMPARE(y, 80 + 34);
        const int x1 = ExpectedX(296, 1), x2 = ExpectedX(296, 2);
        QCOMPARE(osc.GetDrawBitmap()->Pixel(ExpectedX(296, 0) + 1, y), osc.CurveColor);
        QCOMPARE(osc.GetDrawBitmap()->Pixel(x1 + 1, y), osc.CurveColor);
        QVERIFY(osc.GetDrawBitmap()->Pixel(x2, y) != osc.CurveColor);
    }

    void oneSampleShowsGridOnly() {
        TOscillograph osc(Parent.get(), TRect{10, 10, 110, 60}, *Dlg);
        Feed(osc, {50});
        const Bitmap& b = *osc.GetDrawBitmap();
        QVERIFY(!AnyPixel(b, osc.CurveColor, 0, 0, b.Width(), b.Height()));
        QCOMPARE(b.Pixel(20, 40), osc.GridColor); // zero line
        QCOMPARE(b.Pixel(60, 70), osc.GridColor); // a vertical line
        QCOMPARE(osc.GetPointIndex(), 1);
        QCOMPARE(double(osc.LastValue), 50.0);
    }

    void fiftyFirstSampleShifts() {
        TOscillograph osc(Parent.get(), TRect{10, 10, 110, 60}, *Dlg);
        osc.ZonesOn = false;
        std::vector<Extended> samples(50, 0);
        samples[1] = 60; // points 1 and 2 hold a flat run at y = 16
        samples[2] = 60;
        Feed(osc, samples);
        const Bitmap& b = *osc.GetDrawBitmap();
        const int y = ExpectedY(80, 100, 60);
        QCOMPARE(b.Pixel(ExpectedX(246, 1) + 2, y), osc.CurveColor);
        QVERIFY(b.Pixel(ExpectedX(246, 0) + 1, y) != osc.CurveColor);
        osc.AddValue(0);
        osc.Repaint();
        QCOMPARE(osc.Queue->Count, 50);
        // One step to the left: the flat run now lies between points 0 and 1.
        QCOMPARE(b.Pixel(ExpectedX(246, 0) + 1, y), osc.CurveColor);
        QCOMPARE(b.Pixel(ExpectedX(246, 0) + 2, y), osc.CurveColor);
        QVERIFY(b.Pixel(ExpectedX(246, 1) + 2, y) != osc.CurveColor);
    }

    void zoneColours_data() {
        QTest::addColumn<bool>("zones");
        QTest::addColumn<double>("yellow");
        QTest::addColumn<double>("red");
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("colour"); // 0 curve, 1 yellow, 2 red
        QTest::newRow("below yellow") << true << 70.0 << 90.0 << 69.0 << 0;
        QTest::newRow("at yellow") << true << 70.0 << 90.0 << 70.0 << 1;
        QTest::newRow("negative at yellow") << true << 70.0 << 90.0 << -70.0 << 1;
        QTest::newRow("at red") << true << 70.0 << 90.0 << 90.0 << 2;
        QTest::newRow("above red") << true << 70.0 << 90.0 << -95.0 << 2;
        QTest::newRow("red below yellow, between") << true << 70.0 << 30.0 << 50.0 << 2;
        QTest::newRow("red below yellow, above both") << true << 70.0 << 30.0 << 80.0 << 2;
        QTest::newRow("zones off") << false << 70.0 << 90.0 << 95.0 << 0;
        QTest::newRow("zones off, low levels") << false << 10.0 << 20.0 << 50.0 << 0;
    }
    void zoneColours() {
        QFETCH(bool, zones);
        QFETCH(double, yellow);
        QFETCH(double, red);
        QFETCH(double, value);
        QFETCH(int, colour);
        TOscillograph osc(Parent.get(), TRect{10, 10, 110, 60}, *Dlg);
        if (!zones) {
            MenuItem(osc, "M_ZONE")->trigger();
            QVERIFY(!osc.ZonesOn);
        }
        osc.YellowLevel = yellow;
        osc.RedLevel = red;
        Feed(osc, {value, value, value});
        const TColor expected[] = {osc.CurveColor, osc.YellowColor, osc.RedColor};
        const int y = ExpectedY(80, 100, value);
        QCOMPARE(osc.GetDrawBitmap()->Pixel(ExpectedX(246, 0) + 2, y), expected[colour]);
        QCOMPARE(osc.GetDrawBitmap()->Pixel(ExpectedX(246, 1) + 2, y), expected[colour]);
    }

    // The default levels are exactly 70 and 90: a sample right at a level takes its colour
    // without the owner writing the levels.
    void defaultLevelsAreExact_data() {
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("colour"); // 0 curve, 1 yellow, 2 red
        QTest::newRow("at yellow") << 70.0 << 1;
        QTest::newRow("at red") << 90.0 << 2;
        QTest::newRow("negative at red") << -90.0 << 2;
        QTest::newRow("between") << 89.0 << 1;
    }
    void defaultLevelsAreExact() {
        QFETCH(double, value);
        QFETCH(int, colour);
        TOscillograph osc(Parent.get(), TRect{10, 10, 110, 60}, *Dlg);
        QVERIFY(osc.YellowLevel == Extended(70));
        QVERIFY(osc.RedLevel == Extended(90));
        Feed(osc, {value, value, value});
        const TColor expected[] = {osc.CurveColor, osc.YellowColor, osc.RedColor};
        const int y = ExpectedY(80, 100, value);
        QCOMPARE(osc.GetDrawBitmap()->Pixel(ExpectedX(246, 0) + 2, y), expected[colour]);
        QCOMPARE(osc.GetDrawBitmap()->Pixel(ExpectedX(246, 1) + 2, y), expected[colour]);
    }

    void segmentTakesColourOfItsEnd() {
        TOscillograph osc(Parent.get(), TRect{10, 10, 110, 60}, *Dlg);
        Feed(osc, {10, 10, 80, 80, 10, 10});
        const Bitmap& b = *osc.GetDrawBitmap();
        const int low = ExpectedY(80, 100, 10), high = ExpectedY(80, 100, 80);
        QCOMPARE(b.Pixel(ExpectedX(246, 0) + 1, low), osc.CurveColor);
        QCOMPARE(b.Pixel(ExpectedX(246, 2) + 1, high), osc.YellowColor);
        QCOMPARE(b.Pixel(ExpectedX(246, 4) + 1, low), osc.CurveColor);
    }

    void digitalView_data() {
        QTest::addColumn<bool>("digital");
        QTest::newRow("steps") << true;
        QTest::newRow("line") << false;
    }
    void digitalView() {
        QFETCH(bool, digital);
        TOscillograph osc(Parent.get(), TRect{10, 10, 110, 60}, *Dlg);
        if (digital) {
            MenuItem(osc, "M_DIGIT")->trigger();
            QVERIFY(osc.DigitalView);
        }
        Feed(osc, {10, 80});
        const Bitmap& b = *osc.GetDrawBitmap();
        const int x0 = ExpectedX(246, 0), x1 = ExpectedX(246, 1);             // 50 and 53
        const int y10 = ExpectedY(80, 100, 10), y80 = ExpectedY(80, 100, 80); // 36 and 8
        if (digital) {
            for (int x = x0 + 1; x < x1; ++x)
                QCOMPARE(b.Pixel(x, y10), osc.CurveColor); // the step at 10, lime
            for (int y = y80 + 1; y <= y10; ++y)
                QCOMPARE(b.Pixel(x1, y), osc.YellowColor); // the rise to 80, yellow
            QVERIFY(b.Pixel(x1, y80) != osc.YellowColor);
        } else {
            QVERIFY(b.Pixel(x0 + 2, y10) != osc.CurveColor);
            QVERIFY(!AnyPixel(b, osc.CurveColor, 0, 0, b.Width(), b.Height()));
            QVERIFY(AnyPixel(b, osc.YellowColor, x0, y80, x1 + 1, y10 + 1));
        }
    }

    void extremeSamplesAreClipped_data() {
        QTest::addColumn<double>("scale");
        QTest::newRow("default scale") << 100.0;
        QTest::newRow("tiny scale") << 1e-10;
    }
    void extremeSamplesAreClipped() {
        QFETCH(double, scale);
        TOscillograph osc(Parent.get(), TRect{10, 10, 110, 60}, *Dlg);
        osc.SetScaleMax(scale);
        osc.ClearHistory();
        Feed(osc, {1e30, 1e30, -1e30, -1e30, 0, 1e-11});
        const Bitmap& b = *osc.GetDrawBitmap();
        // Off the chart on both sides: the flat runs leave no pixel, the jump between them
        // crosses the whole height in red.
        QVERIFY(!AnyPixel(b, osc.RedColor, ExpectedX(246, 0), 0, ExpectedX(246, 1), 80));
        for (int y = 5; y < 75; y += 7)
            QVERIFY(AnyPixel(b, osc.RedColor, ExpectedX(246, 1), y, ExpectedX(246, 2) + 1, y + 1));
        QVERIFY(AnyPixel(b, osc.CurveColor, ExpectedX(246, 4), 0, ExpectedX(246, 5) + 1, 80));
    }

    // ---- grid ----

    void labels_data() {
        QTest::addColumn<double>("scale");
        QTest::addColumn<QString>("format");
        QTest::newRow("default 100") << 100.0 << "%5.2f";
        QTest::newRow("10000 is not above") << 10000.0 << "%5.1f";
        QTest::newRow("above 10000") << 10001.0 << "%5.0f";
        QTest::newRow("1000") << 1000.0 << "%5.1f";
        QTest::newRow("12") << 12.0 << "%5.3f";
        QTest::newRow("1") << 1.0 << "%5.4f";
        QTest::newRow("0.5") << 0.5 << "%5.5f";
    }
    void labels() {
        QFETCH(double, scale);
        QFETCH(QString, format);
        // A tall chart keeps the label boxes apart: 296 x 400, lines every 40 pixels.
        TOscillograph osc(Parent.get(), TRect{0, 0, 300, 440}, *Dlg);
        if (scale != 100.0)
            osc.SetScaleMax(scale);
        osc.ClearHistory();
        const Bitmap& b = *osc.GetDrawBitmap();
        QCOMPARE(b.Height(), 400);

        // The same texts drawn the same way on a blank bitmap of the same colours.
        Bitmap ref(b.Width(), b.Height());
        Canvas& c = ref.GetCanvas();
        c.Brush.Color = osc.BackColor;
        c.Brush.Style = TBrushStyle::bsSolid;
        c.FillRect(TRect{0, 0, ref.Width(), ref.Height()});
        c.Font.Name = QStringLiteral("Tahoma");
        c.Font.Size = 8;
        c.Font.Color = osc.TextColor;

        const std::vector<Extended> values = LabelledValues(scale);
        QCOMPARE(int(values.size()), 9);
        for (Extended v : values) {
            const QString text = v == 0 ? QStringLiteral("0") : Format(format, v);
            const int y = ExpectedY(400, scale, v);
            c.TextOut(4, y - 6, text);
            const int tw = c.TextWidth(text), th = c.TextHeight(text);
            // The label box is filled with the background, so anything else in it is ink.
            QVERIFY2(!OnlyColour(b, osc.BackColor, 4, y - 6, 4 + tw, y - 6 + th),
                     qPrintable(QStringLiteral("no label for ") + text));
            for (int yy = y - 6; yy < y - 6 + th; ++yy)
                for (int xx = 4; xx < 4 + tw; ++xx)
                    QVERIFY2(b.Pixel(xx, yy) == ref.Pixel(xx, yy),
                             qPrintable(QStringLiteral("label %1 differs at (%2, %3)")
                                            .arg(text)
                                            .arg(xx)
                                            .arg(yy)));
        }
        // Lines at the scale's ends but no label: only background in the label columns there.
        QVERIFY(OnlyColour(b, osc.BackColor, 0, 1, 50, 14));
        QVERIFY(OnlyColour(b, osc.BackColor, 0, 386, 50, 400));
        QCOMPARE(b.Pixel(20, 0), osc.GridColor);
    }

    // The labels sit at x = 4 in the 50 pixels left of the first vertical line. For each format,
    // the scale just below its upper threshold gives its longest labels ("-0.79999" is the
    // longest of all); their text cells, filled with the background, must leave that line whole.
    void labelsStayInsideTheirColumn_data() {
        QTest::addColumn<double>("scale");
        QTest::addColumn<QChar>("sep");
        for (QChar sep : {QChar('.'), QChar(',')}) {
            const QString s(sep);
            QTest::newRow(qPrintable("%5.5f " + s)) << 0.99999 << sep;
            QTest::newRow(qPrintable("%5.4f " + s)) << 9.9999 << sep;
            QTest::newRow(qPrintable("%5.3f " + s)) << 99.999 << sep;
            QTest::newRow(qPrintable("%5.2f " + s)) << 999.99 << sep;
            QTest::newRow(qPrintable("%5.1f " + s)) << 10000.0 << sep;
            QTest::newRow(qPrintable("%5.0f " + s)) << 99999.0 << sep;
        }
    }
    void labelsStayInsideTheirColumn() {
        QFETCH(double, scale);
        QFETCH(QChar, sep);
        SetDecimalSeparator(sep);
        TOscillograph osc(Parent.get(), TRect{0, 0, 300, 440}, *Dlg); // 296 x 400, lines 40 apart
        osc.SetScaleMax(scale);
        osc.ClearHistory();
        const Bitmap& b = *osc.GetDrawBitmap();
        Bitmap measure(8, 8);
        Canvas& c = measure.GetCanvas();
        c.Font.Name = QStringLiteral("Tahoma");
        c.Font.Size = 8;
        const QString format = ::LabelFormat(scale);
        const std::vector<Extended> values = LabelledValues(scale);
        QCOMPARE(int(values.size()), 9);
        for (Extended v : values) {
            if (v == 0)
                continue; // "0", the narrowest
            const QString text = Format(format, v);
            const int width = c.TextWidth(text);
            QVERIFY2(
                4 + width <= 50,
                qPrintable(QStringLiteral("\"%1\" is %2 px wide from x = 4").arg(text).arg(width)));
            const int y = ExpectedY(400, scale, v);
            for (int yy = y - 6; yy < y - 6 + c.TextHeight(text); ++yy)
                QVERIFY2(
                    b.Pixel(50, yy) == osc.GridColor,
                    qPrintable(
                        QStringLiteral("label %1 covers the line at (50, %2)").arg(text).arg(yy)));
        }
    }

    // The labels' face has Tahoma's advance widths (font units per 1000 em, from Tahoma's
    // published metrics) at 8 points, 11 pixels per em, each rounded to whole pixels as the
    // platform lays out hinted text.
    void labelFaceHasTahomaWidths_data() {
        QTest::addColumn<QChar>("ch");
        QTest::addColumn<int>("units");
        for (char d = '0'; d <= '9'; ++d)
            QTest::newRow(qPrintable(QStringLiteral("digit ") + QChar(d))) << QChar(d) << 546;
        QTest::newRow("minus") << QChar('-') << 363;
        QTest::newRow("point") << QChar('.') << 303;
        QTest::newRow("comma") << QChar(',') << 303;
        QTest::newRow("space") << QChar(' ') << 313;
    }
    void labelFaceHasTahomaWidths() {
        QFETCH(QChar, ch);
        QFETCH(int, units);
        Bitmap b(8, 8);
        Canvas& c = b.GetCanvas();
        c.Font.Name = QStringLiteral("Tahoma");
        c.Font.Size = 8;
        QCOMPARE(c.TextWidth(QString(ch)), int(std::lround(units * 11 / 1000.0)));
    }

    void gridLines() {
        TOscillograph osc(Parent.get(), TRect{0, 0, 300, 440}, *Dlg);
        osc.ClearHistory();
        const Bitmap& b = *osc.GetDrawBitmap();
        // Horizontal lines at 0, +-20 ... +-100 only; nothing between the grid places.
        for (int v = -80; v <= 100; v += 20)
            QCOMPARE(b.Pixel(100, ExpectedY(400, 100, v)), osc.GridColor);
        QCOMPARE(b.Pixel(45, 20), osc.BackColor);
        QCOMPARE(b.Pixel(105, 20), osc.BackColor);
        QCOMPARE(b.Pixel(105, 199), osc.BackColor);
        // Vertical lines every 10 pixels from x = 50 over the full height.
        QCOMPARE(b.Pixel(50, 30), osc.GridColor);
        QCOMPARE(b.Pixel(290, 399), osc.GridColor);
        QCOMPARE(b.Pixel(55, 30), osc.BackColor);
        QCOMPARE(b.Pixel(49, 30), osc.BackColor);
        // Horizontal lines start at x = 0 and leave out x = W - 5.
        QCOMPARE(b.Pixel(0, 200), osc.GridColor);
        QCOMPARE(b.Pixel(290, 200), osc.GridColor);
        QCOMPARE(b.Pixel(291, 200), osc.BackColor);
        QCOMPARE(b.Pixel(291, 120), osc.BackColor);
    }

    void gridFinishesWithAnyStep_data() {
        QTest::addColumn<double>("step");
        QTest::addColumn<bool>("onlyZero");
        QTest::newRow("zero") << 0.0 << true;
        QTest::newRow("negative") << -1.0 << true;
        QTest::newRow("tiny") << 1e-12 << true;
        QTest::newRow("nan") << std::numeric_limits<double>::quiet_NaN() << true;
        QTest::newRow("limit") << 0.1 << false;
        QTest::newRow("infinite") << std::numeric_limits<double>::infinity() << true;
        QTest::newRow("fifty") << 50.0 << false;
    }
    void gridFinishesWithAnyStep() {
        QFETCH(double, step);
        QFETCH(bool, onlyZero);
        TOscillograph osc(Parent.get(), TRect{0, 0, 300, 440}, *Dlg);
        osc.ScaleStep = step;
        osc.ClearHistory();
        Feed(osc, {5, 6});
        const Bitmap& b = *osc.GetDrawBitmap();
        QCOMPARE(b.Pixel(100, 200), osc.GridColor); // the zero line is always there
        QCOMPARE(b.Pixel(50, 300), osc.GridColor);  // and so are the vertical lines
        const bool lineAt50 = b.Pixel(100, ExpectedY(400, 100, 50)) == osc.GridColor;
        if (onlyZero)
            QVERIFY(!AnyPixel(b, osc.GridColor, 0, 0, 45, 195));
        else if (step == 50.0)
            QVERIFY(lineAt50);
        else
            QVERIFY(AnyPixel(b, osc.GridColor, 0, 0, 45, 195));
    }

    void gridFollowsOwnerChanges() {
        TOscillograph osc(Parent.get(), TRect{0, 0, 300, 440}, *Dlg);
        Feed(osc, {5, 6});
        const Bitmap& b = *osc.GetDrawBitmap();
        const int y20 = ExpectedY(400, 100, 20), y50 = ExpectedY(400, 100, 50);
        QCOMPARE(b.Pixel(105, y20), osc.GridColor);
        QCOMPARE(b.Pixel(105, y50), osc.BackColor);
        // The lower half of the label at 20, below its line: the separator lies there.
        const QImage labels20 = b.Image().copy(0, y20 + 1, 50, 6);

        osc.ScaleStep = 50; // written directly, as the console does
        Feed(osc, {7});
        QCOMPARE(b.Pixel(105, y20), osc.BackColor);
        QCOMPARE(b.Pixel(105, y50), osc.GridColor);

        osc.ScaleStep = 20;
        osc.GridColor = RGB(0, 0, 200);
        Feed(osc, {8});
        QCOMPARE(b.Pixel(105, y20), RGB(0, 0, 200));
        QCOMPARE(b.Image().copy(0, y20 + 1, 50, 6), labels20);

        SetDecimalSeparator(QLatin1Char(',')); // the labels follow the separator
        Feed(osc, {9});
        QVERIFY(b.Image().copy(0, y20 + 1, 50, 6) != labels20);

        osc.BackColor = RGB(10, 20, 30);
        Feed(osc, {10});
        QCOMPARE(b.Pixel(105, 100), RGB(10, 20, 30));

        // A new scale puts its lines at the same places but labels them anew.
        const QImage before = b.Image().copy(0, y20 + 1, 50, 6);
        osc.SetScaleMax(200);
        Feed(osc, {11});
        QCOMPARE(ExpectedY(400, 200, 40), y20);
        QCOMPARE(b.Pixel(105, y20), RGB(0, 0, 200));
        QVERIFY(b.Image().copy(0, y20 + 1, 50, 6) != before);
    }

    void gridWithZeroColumnStep() {
        TOscillograph osc(Parent.get(), TRect{0, 0, 300, 200}, *Dlg);
        osc.GridStepX = 0;
        osc.ClearHistory();
        QCOMPARE(osc.GetDrawBitmap()->Pixel(50, 10), osc.GridColor);
        QCOMPARE(osc.GetDrawBitmap()->Pixel(60, 10), osc.BackColor);
    }

    // ---- scale, title, value line ----

    void setScaleMaxFloor_data() {
        QTest::addColumn<double>("v");
        QTest::addColumn<double>("scale");
        QTest::newRow("zero") << 0.0 << 1e-10;
        QTest::newRow("negative") << -5.0 << 1e-10;
        QTest::newRow("nan") << std::numeric_limits<double>::quiet_NaN() << 1e-10;
        QTest::newRow("floor itself") << 1e-10 << 1e-10;
        QTest::newRow("ordinary") << 250.0 << 250.0;
    }
    void setScaleMaxFloor() {
        QFETCH(double, v);
        QFETCH(double, scale);
        TOscillograph osc(Parent.get(), TRect{0, 0, 300, 200}, *Dlg);
        osc.SetScaleMax(v);
        QCOMPARE(double(osc.ScaleMax), scale);
        QCOMPARE(double(osc.ScaleStep), scale / 5);
        QCOMPARE(double(osc.YellowLevel), 70.0); // the levels keep their values
        QCOMPARE(double(osc.RedLevel), 90.0);
    }

    // The floor is the extended 1e-10 itself: a scale of exactly that is kept, not raised to the
    // slightly larger double nearest 1e-10.
    void setScaleMaxFloorIsExtended() {
        TOscillograph osc(Parent.get(), TRect{0, 0, 300, 200}, *Dlg);
        osc.SetScaleMax(0);
        QVERIFY(osc.ScaleMax == 1e-10L);
        QVERIFY(osc.ScaleStep == 1e-10L / 5);
        osc.SetScaleMax(1e-10L);
        QVERIFY(osc.ScaleMax == 1e-10L);
        osc.SetScaleMax(1.5e-10L);
        QVERIFY(osc.ScaleMax == 1.5e-10L);
    }

    void setScaleMaxClearsButShowsNothing() {
        TOscillograph osc(Parent.get(), TRect{0, 0, 300, 200}, *Dlg);
        osc.ClearHistory();
        const QImage before = osc.Image->PictureBitmap()->Image();
        osc.SetScaleMax(50);
        QCOMPARE(osc.Image->PictureBitmap()->Image(), before); // nothing copied yet
        osc.Repaint();                                         // empty queue: the plain background
        const Bitmap& shown = *osc.Image->PictureBitmap();
        for (int y = 0; y < shown.Height(); y += 3)
            for (int x = 0; x < shown.Width(); x += 3)
                QCOMPARE(shown.Pixel(x, y), osc.BackColor);
        osc.ClearHistory();
        QCOMPARE(osc.Image->PictureBitmap()->Pixel(100, 80), osc.GridColor);
        QCOMPARE(osc.Image->PictureBitmap()->Pixel(50, 10), osc.GridColor);
    }

    void setTitle() {
        TOscillograph osc(Parent.get(), TRect{0, 0, 300, 200}, *Dlg);
        osc.SetTitle(QStringLiteral("Виброметр 1"));
        QCOMPARE(osc.Title, QStringLiteral("  Виброметр 1"));
        QCOMPARE(osc.GetTitleLabel()->text(), QStringLiteral("  Виброметр 1"));
    }

    void valueLine_data() {
        QTest::addColumn<QChar>("sep");
        QTest::newRow("point") << QChar('.');
        QTest::newRow("comma") << QChar(',');
    }
    void valueLine() {
        QFETCH(QChar, sep);
        SetDecimalSeparator(sep);
        TOscillograph osc(Parent.get(), TRect{0, 0, 300, 200}, *Dlg);
        osc.Units = QStringLiteral("мм/с");
        osc.AddValue(1.5);
        QCOMPARE(osc.ValueLabel->text(),
                 QStringLiteral(" Текущее значение :  1") + sep + QStringLiteral("500 мм/с"));
        osc.Repaint();
        MenuItem(osc, "M_INC")->trigger();
        QVERIFY(osc.IncrementMode);
        osc.AddValue(-12.25);
        QCOMPARE(osc.ValueLabel->text(),
                 QStringLiteral(" Текущее приращение : -13") + sep + QStringLiteral("750 мм/с"));
        osc.ClearHistory();
        QCOMPARE(osc.ValueLabel->text(), QString());
    }

    void incrementAfterClearHistory() {
        TOscillograph osc(Parent.get(), TRect{0, 0, 300, 200}, *Dlg);
        MenuItem(osc, "M_INC")->trigger();
        osc.AddValue(4); // nothing drawn yet: taken against 0
        QCOMPARE(osc.ValueLabel->text(), QStringLiteral(" Текущее приращение :  4.000 "));
        osc.AddValue(10);
        osc.Repaint(); // draws 4 then 10
        osc.ClearHistory();
        QCOMPARE(double(osc.LastValue), 10.0);
        osc.AddValue(25);
        QCOMPARE(osc.ValueLabel->text(), QStringLiteral(" Текущее приращение : 15.000 "));
    }

    void menuSwitchesDoNotRedraw_data() {
        QTest::addColumn<QString>("name");
        QTest::newRow("zones") << QStringLiteral("M_ZONE");
        QTest::newRow("digital") << QStringLiteral("M_DIGIT");
        QTest::newRow("increment") << QStringLiteral("M_INC");
    }
    void menuSwitchesDoNotRedraw() {
        QFETCH(QString, name);
        TOscillograph osc(Parent.get(), TRect{0, 0, 300, 200}, *Dlg);
        Feed(osc, {10, 80, 95, 20});
        const QImage drawn = osc.GetDrawBitmap()->Image();
        const QImage shown = osc.Image->PictureBitmap()->Image();
        QAction* item = osc.Menu->findChild<QAction*>(name);
        bool* sw = name == "M_ZONE"    ? &osc.ZonesOn
                   : name == "M_DIGIT" ? &osc.DigitalView
                                       : &osc.IncrementMode;
        const bool start = *sw;
        QCOMPARE(item->isChecked(), start);
        item->trigger();
        QCOMPARE(*sw, !start);
        QCOMPARE(item->isChecked(), !start);
        QCOMPARE(osc.GetDrawBitmap()->Image(), drawn);
        QCOMPARE(osc.Image->PictureBitmap()->Image(), shown);
        item->trigger();
        QCOMPARE(*sw, start);
        QCOMPARE(item->isChecked(), start);
        // The other switches are left alone.
        int on = int(osc.ZonesOn) + int(osc.DigitalView) + int(osc.IncrementMode);
        QCOMPARE(on, 1);
    }

    void separatorDoesNothing() {
        TOscillograph osc(Parent.get(), TRect{0, 0, 300, 200}, *Dlg);
        MenuItem(osc, "M_SEP")->trigger();
        QVERIFY(osc.ZonesOn && !osc.DigitalView && !osc.IncrementMode && !osc.GetRecording());
        QVERIFY(Dlg->Calls.empty());
    }

private:
    std::unique_ptr<QWidget> Parent;
    std::unique_ptr<ScriptedDialogs> Dlg;
};

QTEST_MAIN(TestQueueChart)
#include "tst_queue_chart.moc"
