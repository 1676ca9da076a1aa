// The console window: its controls and gauges after creation, the reading cycle, the user's
// clicks and menus, the floating oscillograph, the amplitude controls and the sample window.

#include "ConsoleFixture.h"
#include "Controls.h"
#include "Cp1251.h"
#include "DataFiles.h"
#include "TextFormat.h"
#include "TickClock.h"

#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPaintEvent>
#include <QProgressBar>
#include <QRadioButton>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

#include <cstdlib>
#include <limits>

namespace {

const QString HistoryTitle = QStringLiteral(" // История амплитуды гармоники с индексом : ");

QStringList Items(const QComboBox* list) {
    QStringList all;
    for (int i = 0; i < list->count(); ++i)
        all << list->itemText(i);
    return all;
}

bool GaugeVisible(const TUserApp01Form& form, int i) {
    const TScopeEntry& e = form.Registry()[std::size_t(i)];
    return e.LineScope() ? e.LineScope()->Visible : e.RingScope()->Visible;
}

QImage Part(const QImage& image, const TRect& r) {
    return image.copy(r.Left, r.Top, r.Width(), r.Height());
}

// A right click on a gauge, answered by its menu's item, as the user chooses it.
void MenuCommand(TUserApp01Form& form, int gauge, QAction* item) {
    const TRect r = GaugeBounds(form, gauge);
    Click(form, Qt::RightButton, r.Left + 2, r.Top + 2);
    QVERIFY(Child<QMenu>(form, "PopupMenuLR")->isVisible());
    item->trigger();
    Child<QMenu>(form, "PopupMenuLR")->hide();
}

// What must hold between the window's parts whatever the user did.
void CheckConsistent(const TUserApp01Form& form) {
    const int s = form.SelectedSensorIndex();
    QVERIFY(s >= 0 && s < SensorCount);
    QCOMPARE(Child<QComboBox>(form, "cbboxSelectSensor")->currentIndex(), s);
    QCOMPARE(form.SpectrumWindow().SensorIndex, s);
    QCOMPARE(form.SpectrumWindow().SensorName, SensorTable[std::size_t(s)].Name);
    QCOMPARE(form.OscilographIndex() == 0, bool(form.FloatingOscillograph()));
    if (form.FloatingOscillograph())
        QCOMPARE(form.FloatingOscillograph()->Title, "  " + SensorTable[std::size_t(s)].Name);
    QCOMPARE(form.SpectrumPageShown(), SensorTable[std::size_t(s)].SpectrumPeriod > 0);
    if (form.SpectrumPageShown()) {
        QCOMPARE(form.HarmonicHistory()->Title, "  " + SensorTable[std::size_t(s)].Name +
                                                    HistoryTitle +
                                                    QString::number(form.SelectedHarmonicIndex()));
        QCOMPARE(Child<QLabel>(form, "stxtGrmNum")->text(),
                 QString::number(form.SelectedHarmonicIndex()));
    }
    QVERIFY(form.SpectrumWindow().FillIndex >= -1 && form.SpectrumWindow().FillIndex <= 400);
    QCOMPARE(Child<QProgressBar>(form, "PrBarExtracts")->value(),
             std::max(form.SpectrumWindow().FillIndex, 0));
}

} // namespace

class TestConsole : public QObject {
    Q_OBJECT
    ScriptedDialogs Dialogs; // a real dialog would hang the headless run

private slots:
    void init() {
        ResetDecimalSeparator();
        Dialogs.Calls.clear();
        QVERIFY(QFileInfo::exists(PictureFile()));
    }
    void cleanup() {
        ResetDecimalSeparator();
        SetTickClockSource({});
        SetTickClockFailing(false);
        QVERIFY(Dialogs.Answers.empty());
    }

    void startsAsDesigned() {
        TUserApp01Form form(Dialogs, PictureDir());
        QCOMPARE(form.objectName(), QString("UserApp01Form"));
        QCOMPARE(
            form.windowTitle(),
            QString("  Консоль для наблюдения за силовыми нагрузками на крыльях. Версия 3.01."));
        QCOMPARE(form.size(), QSize(849, 711));
        QVERIFY(!form.isVisible()); // created hidden; the client shows it
        QCOMPARE(form.font().family(), MapFontFace("MS Sans Serif"));
        QCOMPARE(form.font().pixelSize(), 11);
        QCOMPARE(Items(Child<QComboBox>(form, "cbboxSelectSensor")),
                 (QStringList{"Виброметр 0", "Виброметр 1", "Виброметр 2", "Виброметр 3",
                              "Виброметр 4", "Виброметр 5", "Скорость", "Высота"}));
        QCOMPARE(Child<QComboBox>(form, "cbboxSelectSensor")->currentIndex(), 0);
        QCOMPARE(form.SelectedSensorIndex(), 0);
        QCOMPARE(form.OscilographIndex(), 1);
        QVERIFY(!form.FloatingOscillograph());
        QCOMPARE(form.OscRect, Rect(510, 115, 810, 315));
        QCOMPARE(Child<QTabWidget>(form, "PageControl1")->currentWidget(),
                 Child<QWidget>(form, "TabSopes"));
        QCOMPARE(Child<QTabWidget>(form, "PageControl1")->tabText(0), QString("Датчики"));
        QCOMPARE(Child<QTabWidget>(form, "PageControl1")->tabText(1), QString("Спектр"));
        QVERIFY(form.SpectrumPageShown());
        QCOMPARE(Child<QProgressBar>(form, "PrBarExtracts")->minimum(), 0);
        QCOMPARE(Child<QProgressBar>(form, "PrBarExtracts")->maximum(), 401);
        QCOMPARE(Child<QProgressBar>(form, "PrBarExtracts")->value(), 0);
        QCOMPARE(form.SpectrumWindow().WindowSize, 401);
        QCOMPARE(form.SpectrumWindow().FillIndex, -1);
        QCOMPARE(form.SpectrumWindow().Samples.size(), std::size_t(401));
        QCOMPARE(form.SpectrumWindow().SensorName, QString("Виброметр 0"));
        QVERIFY(form.FourierEngine());
        QVERIFY(form.SpectrumView());
        QCOMPARE(form.SpectrumView()->GetPanel(), Child<QFrame>(form, "PanelSpectr"));
        QVERIFY(form.SpectrumView()->OnHarmonicSelected);
        QVERIFY(form.SpectrumView()->Spectrum.Empty());
        const QAction* load =
            TSpectrScope::FindPopupItem(form.SpectrumView()->Menu.get(), "mLoadSpectrFromFile");
        QVERIFY(load && !load->isEnabled());
        const QAction* save =
            TSpectrScope::FindPopupItem(form.SpectrumView()->Menu.get(), "mSaveToFileAS");
        QVERIFY(save && save->isEnabled());
        QVERIFY(form.HarmonicHistory());
        QCOMPARE(form.HarmonicHistory()->Title, "  Виброметр 0" + HistoryTitle + "0");
        QCOMPARE(form.HarmonicHistory()->Units, QString("ньют."));
        QCOMPARE(double(form.HarmonicHistory()->ScaleMax), double(10 * 1.1L));
        QCOMPARE(double(form.HarmonicHistory()->YellowLevel), 6.0);
        QCOMPARE(double(form.HarmonicHistory()->RedLevel), 8.0);
        QCOMPARE(form.HarmonicHistory()->BoundsRect, Rect(4, 4, 545, 208));
        QCOMPARE(form.HarmonicHistory()->Panel->parentWidget(), Child<QFrame>(form, "PanelOS2"));
        // The history's levels are shown for editing.
        QCOMPARE(Child<QLineEdit>(form, "edYMax")->text(), QString("10"));
        QCOMPARE(Child<QLineEdit>(form, "edY1Alarm")->text(), QString("6"));
        QCOMPARE(Child<QLineEdit>(form, "edY2Alarm")->text(), QString("8"));
        QCOMPARE(Child<QLabel>(form, "stxtGrmNum")->text(), QString("0"));
        QCOMPARE(Child<QLabel>(form, "stxtGrmFreq")->text(), QString("0"));
        QCOMPARE(form.SelectedHarmonicIndex(), 0);
        QVERIFY(!Child<ImageControl>(form, "Image1")->AutoPopup);
        QCOMPARE(Child<ImageControl>(form, "Image1")->PopupMenu(),
                 Child<QMenu>(form, "PopupMenuLR"));
        QVERIFY(Dialogs.Calls.empty()); // the picture is there and the table fits the gauges
    }

    // Every control of the window: kind, parent, place and text. A width of -1 means the
    // control takes the size of its text.
    void controlTable_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("parent");
        QTest::addColumn<QRect>("place");
        QTest::addColumn<QString>("text");
        auto row = [](const char* name, const char* kind, const char* parent, QRect place,
                      const QString& text) {
            QTest::newRow(name) << QString(name) << QString(kind) << QString(parent) << place
                                << text;
        };
        const QString any = QStringLiteral("<any>");
        row("Panel1", "panel", "UserApp01Form", {8, 8, 825, 60}, any);
        row("Label4", "label", "Panel1", {8, 8, 121, 41},
            " Для выбора датчика кликните на его изображение");
        row("Label5", "label", "Panel1", {138, 10, -1, -1}, "X");
        row("StaticText3", "static", "Panel1", {152, 10, 57, 17}, "");
        row("Label6", "label", "Panel1", {139, 32, -1, -1}, "Y");
        row("StaticText4", "static", "Panel1", {152, 31, 57, 17}, "");
        row("Label1", "label", "Panel1", {227, 9, -1, -1}, "Выбранный датчик");
        row("cbboxSelectSensor", "list", "Panel1", {226, 27, 137, 21}, "Виброметр 0");
        row("rdgrpOscilograph", "group", "Panel1", {377, 7, 177, 41}, "    Осциллограф  ");
        row("Label2", "label", "Panel1", {568, 16, -1, -1}, "Время DTF (msec)");
        row("StTxtDFTTime", "static", "Panel1", {568, 32, 97, 17}, "");
        // As wide as its text needs in our font: wrappedLabelsShowTheirWholeText.
        row("Label12", "label", "Panel1", {673, 3, -1, -1}, "Время обработки одной точки (msec)");
        row("StTxtFullTime", "static", "Panel1", {672, 32, 97, 17}, "");
        row("PageControl1", "pages", "UserApp01Form", {6, 74, 825, 606}, any);
        row("Image1", "image", "TabSopes", {8, 8, 800, 560}, any);
        row("PanelSpectr", "panel", "TabSpectr", {8, 8, 801, 305}, any);
        row("Label3", "label", "TabSpectr", {8, 317, -1, -1},
            "Накопление выборки для спектра сигнала");
        row("PrBarExtracts", "bar", "TabSpectr", {8, 332, 801, 14}, any);
        row("PanelOsc02CTRL", "panel", "TabSpectr", {8, 352, 241, 217}, any);
        row("Label7", "label", "PanelOsc02CTRL", {24, 8, -1, -1}, "№ гармрники");
        row("stxtGrmNum", "static", "PanelOsc02CTRL", {17, 29, 89, 17}, "0");
        row("Label13", "label", "PanelOsc02CTRL", {120, 8, -1, -1}, "Частота гармоники");
        row("stxtGrmFreq", "static", "PanelOsc02CTRL", {113, 29, 104, 17}, "0");
        row("edYMax", "edit", "PanelOsc02CTRL", {16, 56, 89, 21}, any);
        row("Label8", "label", "PanelOsc02CTRL", {115, 61, -1, -1}, "Макс. амплитуда");
        row("edY2Alarm", "edit", "PanelOsc02CTRL", {16, 83, 89, 21}, any);
        row("Label10", "label", "PanelOsc02CTRL", {113, 86, -1, -1}, "Ампл. красной зоны");
        row("edY1Alarm", "edit", "PanelOsc02CTRL", {16, 110, 89, 21}, any);
        row("Label9", "label", "PanelOsc02CTRL", {113, 111, -1, -1}, "Ампл. желтой зоны");
        row("spbuttAplyAmp", "speed", "PanelOsc02CTRL", {17, 141, 25, 25},
            "Применить установленные значения амплитуд");
        row("spbuttOptimalScale", "speed", "PanelOsc02CTRL", {81, 141, 25, 25},
            "Подобрать значения амплитуд");
        row("spbuttClearHistory", "speed", "PanelOsc02CTRL", {199, 141, 25, 25}, "Очистка истории");
        row("Label11", "label", "PanelOsc02CTRL", {9, 172, 225, 43},
            "Управление осциллографом для выбранной гармоники на выбранном индикаторе. ");
        row("PanelOS2", "panel", "TabSpectr", {256, 353, 553, 216}, any);
    }
    void controlTable() {
        QFETCH(QString, name);
        QFETCH(QString, kind);
        QFETCH(QString, parent);
        QFETCH(QRect, place);
        QFETCH(QString, text);
        TUserApp01Form form(Dialogs, PictureDir());
        auto* widget = form.findChild<QWidget*>(name);
        QVERIFY2(widget, qPrintable(name));
        QCOMPARE(widget->parentWidget()->objectName(), parent);
        if (place.width() < 0)
            QCOMPARE(widget->pos(), place.topLeft());
        else
            QCOMPARE(widget->geometry(), place);
        QString shown;
        if (kind == "label" || kind == "static") {
            auto* label = qobject_cast<QLabel*>(widget);
            QVERIFY(label);
            QCOMPARE(label->frameShadow() == QFrame::Sunken, kind == "static");
            shown = label->text();
        } else if (kind == "edit") {
            QVERIFY(qobject_cast<QLineEdit*>(widget));
        } else if (kind == "list") {
            auto* list = qobject_cast<QComboBox*>(widget);
            QVERIFY(list && !list->isEditable());
            shown = list->currentText();
        } else if (kind == "group") {
            auto* group = qobject_cast<QGroupBox*>(widget);
            QVERIFY(group);
            shown = group->title();
        } else if (kind == "speed") {
            auto* button = qobject_cast<QToolButton*>(widget);
            QVERIFY(button);
            QVERIFY(!button->icon().isNull()); // a small picture, no caption
            QVERIFY(button->text().isEmpty() ||
                    button->toolButtonStyle() == Qt::ToolButtonIconOnly);
            shown = button->toolTip();
        } else if (kind == "panel") {
            QVERIFY(qobject_cast<QFrame*>(widget));
        } else if (kind == "bar") {
            QVERIFY(qobject_cast<QProgressBar*>(widget));
        } else if (kind == "pages") {
            QVERIFY(qobject_cast<QTabWidget*>(widget));
        } else {
            QVERIFY(qobject_cast<ImageControl*>(widget));
        }
        if (text != "<any>")
            QCOMPARE(shown, text);
    }

    // A wrapped label shows its whole text in the program's font: at its designed corner, and
    // wider than designed only where the font needs it, never past its parent.
    void wrappedLabelsShowTheirWholeText_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QRect>("place");
        QTest::newRow("Label4") << "Label4" << QRect(8, 8, 121, 41);
        QTest::newRow("Label12") << "Label12" << QRect(673, 3, 97, 25);
        QTest::newRow("Label11") << "Label11" << QRect(9, 172, 225, 43);
    }
    void wrappedLabelsShowTheirWholeText() {
        QFETCH(QString, name);
        QFETCH(QRect, place);
        TUserApp01Form form(Dialogs, PictureDir());
        auto* label = form.findChild<QLabel*>(name);
        QVERIFY(label && label->wordWrap());
        QCOMPARE(label->pos(), place.topLeft());
        QCOMPARE(label->height(), place.height());
        QVERIFY(label->width() >= place.width());
        QVERIFY(label->geometry().right() < label->parentWidget()->width());
        // Its lines, one under the other: the last one must show whole but for the spacing
        // under it.
        const QFontMetrics metrics = label->fontMetrics();
        const int flags = int(label->alignment()) | Qt::TextWordWrap;
        const QRect needed =
            metrics.boundingRect(QRect(0, 0, label->width(), 10000), flags, label->text());
        const int line = metrics.boundingRect(QRect(0, 0, 10000, 10000), flags, "X").height();
        const int lines = (needed.height() + line - 1) / line;
        QVERIFY2((lines - 1) * line + metrics.height() <= label->height() &&
                     needed.width() <= label->width(),
                 qPrintable(QString("%1 lines, %2 wide, in %3 x %4")
                                .arg(lines)
                                .arg(needed.width())
                                .arg(label->width())
                                .arg(label->height())));
    }

    void smallerControls() {
        TUserApp01Form form(Dialogs, PictureDir());
        // The two items of the radio group, in two columns of one row.
        auto* on = form.findChild<QRadioButton*>("rdgrpOscilographItem0");
        auto* off = form.findChild<QRadioButton*>("rdgrpOscilographItem1");
        QVERIFY(on && off);
        QCOMPARE(on->text(), QString("Включить"));
        QCOMPARE(off->text(), QString("Выключить"));
        QVERIFY(off->isChecked());
        QCOMPARE(on->y(), off->y());
        QVERIFY(on->geometry().right() < off->x());
        QVERIFY(off->geometry().right() < Child<QGroupBox>(form, "rdgrpOscilograph")->width());
        // The popup menu's items.
        QCOMPARE(Child<QMenu>(form, "PopupMenuLR")->actions(),
                 (QList<QAction*>{Child<QAction>(form, "menuHidenShow"),
                                  Child<QAction>(form, "menuStyle"),
                                  Child<QAction>(form, "menuTranparent")}));
        QVERIFY(form.findChild<QAction*>("menuHidenShow"));
        QCOMPARE(Child<QAction>(form, "menuHidenShow")->text(),
                 QString("Скрыть/Отобразить индикатор"));
        QCOMPARE(Child<QAction>(form, "menuStyle")->text(), QString("Изменить текущий стиль"));
        QCOMPARE(Child<QAction>(form, "menuTranparent")->text(), QString("Изменить прозрачность"));
        // The coordinate texts on their designed colour.
        QCOMPARE(ControlColor(Child<QLabel>(form, "StaticText3")), clInactiveCaptionText);
        QCOMPARE(ControlColor(Child<QLabel>(form, "StaticText4")), clInactiveCaptionText);
        QVERIFY(Child<QLabel>(form, "Label4")->wordWrap());
        QVERIFY(Child<QLabel>(form, "Label4")->alignment() & Qt::AlignHCenter);
        QVERIFY(Child<QLabel>(form, "Label12")->wordWrap());
        QVERIFY(Child<QLabel>(form, "Label11")->wordWrap());
    }

    void gaugesAfterCreation_data() {
        QTest::addColumn<int>("index");
        for (int i = 0; i < SensorCount; ++i)
            QTest::newRow(qPrintable(SensorTable[std::size_t(i)].Name)) << i;
    }
    void gaugesAfterCreation() {
        QFETCH(int, index);
        TUserApp01Form form(Dialogs, PictureDir());
        const TSensorConfig& row = SensorTable[std::size_t(index)];
        const TScopeEntry& entry = form.Registry()[std::size_t(index)];
        QVERIFY(entry.Kind() == (row.Kind == 'L' ? TGaugeKind::Line : TGaugeKind::Ring));
        if (row.Kind == 'L') {
            QVERIFY(entry.LineScope() && !entry.RingScope());
            const TLineScope& g = *entry.LineScope();
            QCOMPARE(double(g.Value), 0.0);
            QCOMPARE(g.Length, 180);
            QVERIFY(!g.Transparent);
            QCOMPARE(int(g.Style), 1);
            QVERIFY(g.Visible);
            QCOMPARE(g.Caption, row.Name);
            QCOMPARE(g.Units, row.Units);
            QCOMPARE(double(g.MinValue), double(row.MinValue));
            QCOMPARE(double(g.MaxValue), double(row.MaxValue));
            QCOMPARE(double(g.YellowZone), double(row.YellowZone));
            QCOMPARE(double(g.RedZone), double(row.RedZone));
            QCOMPARE(g.BoundsRect.Left, row.X);
            QCOMPARE(g.BoundsRect.Top, row.Y);
            QCOMPARE(g.AverageCount, 0);
        } else {
            QVERIFY(entry.RingScope() && !entry.LineScope());
            const TRingScope& g = *entry.RingScope();
            QCOMPARE(double(g.Value), 0.0);
            QVERIFY(g.Transparent);
            QCOMPARE(g.Size, 110);
            QVERIFY(g.Visible);
            QCOMPARE(g.Caption, row.Name); // "Скорость" has eight letters and stays whole
            QCOMPARE(g.Units, row.Units);
            QCOMPARE(double(g.MaxValue), double(row.MaxValue));
            QCOMPARE(double(g.YellowZone), double(row.YellowZone));
            QCOMPARE(double(g.RedZone), double(row.RedZone));
            QCOMPARE(g.BoundsRect, Rect(row.X, row.Y, row.X + 110, row.Y + 110));
        }
    }

    // Without the picture the loader says so once, and the console still draws every gauge.
    void withoutThePicture() {
        QTemporaryDir empty;
        const QString programDir = empty.path();
        // No data folder that the program also looks in holds one either.
        const QByteArray home = qgetenv("XDG_DATA_HOME");
        const QByteArray dirs = qgetenv("XDG_DATA_DIRS");
        qputenv("XDG_DATA_HOME", QFile::encodeName(empty.filePath("home")));
        qputenv("XDG_DATA_DIRS", QFile::encodeName(empty.filePath("system")));
        const auto restore = qScopeGuard([&] {
            qputenv("XDG_DATA_HOME", home);
            qputenv("XDG_DATA_DIRS", dirs);
        });
        for (const QString& place : DataFilePlaces(programDir, AircraftPictureName))
            if (QFileInfo::exists(place))
                QSKIP(qPrintable("a picture is installed on this machine: " + place));
        TUserApp01Form form(Dialogs, programDir);
        QCOMPARE(Dialogs.MessageTexts(), QStringList{"НЕ НАЙДЕН ФАЙЛ С ИМЕНЕМ : \r\n" +
                                                     empty.path() + "/PICTUREs/destroyer01.jpg"});
        const QImage picture = PictureOf(form);
        QCOMPARE(picture.size(), QSize(800, 560));
        for (int i = 0; i < SensorCount; ++i) {
            const QImage gauge = Part(picture, GaugeBounds(form, i));
            int drawn = 0;
            for (int y = 0; y < gauge.height(); ++y)
                for (int x = 0; x < gauge.width(); ++x)
                    drawn += gauge.pixelColor(x, y) != Qt::white;
            QVERIFY2(drawn > gauge.width() * gauge.height() / 10, qPrintable(QString::number(i)));
        }
    }

    void thePictureIsLoaded() {
        TUserApp01Form form(Dialogs, PictureDir());
        Bitmap loaded;
        QVERIFY(loaded.LoadFromFile(PictureFile()));
        loaded.SetPixelFormat(TPixelFormat::pf24bit);
        // Away from the gauges the control shows the file's pixels.
        for (const QPoint p : {QPoint(5, 5), QPoint(700, 500), QPoint(250, 300)})
            QCOMPARE(PictureOf(form).pixelColor(p), loaded.Image().pixelColor(p));
    }

    // Freeing the window puts back the picture under every gauge and frees the floating
    // oscillograph, the loader and the pipeline.
    void destructionFreesEverything() {
        TUserApp01Form form(Dialogs, PictureDir());
        Bitmap loaded;
        QVERIFY(loaded.LoadFromFile(PictureFile()));
        loaded.SetPixelFormat(TPixelFormat::pf24bit);
        form.SetOscilographIndex(0);
        QVERIFY(form.FloatingOscillograph());
        QPointer<QFrame> panel = form.FloatingOscillograph()->Panel.get();
        QPointer<QFrame> history = form.HarmonicHistory()->Panel.get();
        QPointer<ImageControl> scope = form.SpectrumView()->Image.data();
        Feed(form, {7, 70, 95, -40, -85, 7, 450, 18500});
        QVERIFY(PictureOf(form) != loaded.Image());
        form.FormDestroy();
        QCOMPARE(PictureOf(form), loaded.Image());
        for (const TScopeEntry& e : form.Registry())
            QVERIFY(!e.LineScope() && !e.RingScope());
        QVERIFY(!form.FloatingOscillograph() && panel.isNull());
        QVERIFY(!form.ImageLoader());
        QVERIFY(!form.FourierEngine());
        QVERIFY(!form.SpectrumView() && scope.isNull());
        QVERIFY(!form.HarmonicHistory() && history.isNull());
    }

    void readingMovesEveryGauge() {
        TUserApp01Form form(Dialogs, PictureDir());
        const std::array<Extended, 8> values = {7, 70, 95, -40, -85, 7, 450, 18500};
        Feed(form, values);
        for (int i = 0; i < SensorCount; ++i) {
            const TScopeEntry& e = form.Registry()[std::size_t(i)];
            const Extended shown = e.LineScope() ? e.LineScope()->Value : e.RingScope()->Value;
            QCOMPARE(double(shown), double(values[std::size_t(i)]));
        }
        // The lamps take the colours of their zones.
        const TLineScope& yellow = *form.Registry()[1].LineScope();
        QCOMPARE(yellow.GetImage()->PictureBitmap()->Pixel(yellow.BoundsRect.Left + 11,
                                                           yellow.BoundsRect.Top + 11),
                 TLineScope::YellowLamp);
        const TLineScope& red = *form.Registry()[2].LineScope();
        QCOMPARE(red.GetImage()->PictureBitmap()->Pixel(red.BoundsRect.Left + 11,
                                                        red.BoundsRect.Top + 11),
                 TLineScope::RedLamp);
    }

    // Values of any size, out of every scale, or the 0 of a field that did not decode, move
    // the gauges and both oscillographs without harm.
    void readingsOfAnyValue_data() {
        QTest::addColumn<double>("value");
        QTest::newRow("zero") << 0.0;
        QTest::newRow("huge") << 1e300;
        QTest::newRow("huge negative") << -1e300;
        QTest::newRow("largest") << std::numeric_limits<double>::max();
        QTest::newRow("tiny") << 1e-300;
        QTest::newRow("just over red") << 8.000001;
        QTest::newRow("far below the scale") << -12345.0;
    }
    void readingsOfAnyValue() {
        QFETCH(double, value);
        TUserApp01Form form(Dialogs, PictureDir());
        form.SetOscilographIndex(0);
        for (int n = 0; n < 402; ++n)
            Feed(form, {value, value, value, value, value, value, value, value});
        // A line gauge shows any value; a ring gauge passes over one outside its scale.
        for (int i = 0; i < SensorCount; ++i) {
            const TScopeEntry& e = form.Registry()[std::size_t(i)];
            if (e.LineScope()) {
                QCOMPARE(double(e.LineScope()->Value), value);
            } else {
                const bool onScale = value >= 0 && value <= double(e.RingScope()->MaxValue);
                QCOMPARE(double(e.RingScope()->Value), onScale ? value : 0.0);
            }
        }
        QCOMPARE(double(HistoryPoint(*form.FloatingOscillograph(), 49)), value);
        QCOMPARE(HistoryCount(*form.HarmonicHistory()), 1);
        QVERIFY(std::isfinite(double(HistoryPoint(*form.HarmonicHistory(), 0))));
        QVERIFY(Dialogs.Calls.empty());
    }

    // The record's text may hold numbers that only the extended type can carry: their window's
    // amplitudes do not fit the spectrum's 64-bit floats. Gauges, both oscillographs and the
    // scope take them without harm.
    void readingsBeyondTheDoubleRange_data() {
        QTest::addColumn<QByteArray>("value"); // as an extended constant
        QTest::newRow("1e400") << QByteArray("1e400");
        QTest::newRow("-1e600") << QByteArray("-1e600");
    }
    void readingsBeyondTheDoubleRange() {
        QFETCH(QByteArray, value);
        const Extended v = std::strtold(value.constData(), nullptr);
        QVERIFY(std::isfinite(v));
        TUserApp01Form form(Dialogs, PictureDir());
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        form.SetOscilographIndex(0);
        Child<QTabWidget>(form, "PageControl1")
            ->setCurrentWidget(Child<QWidget>(form, "TabSpectr"));
        for (int n = 0; n < 402; ++n)
            Feed(form, {v, v, v, v, v, v, v, v});
        QCoreApplication::processEvents(); // the pictures reach the window
        QCOMPARE(form.Registry()[0].LineScope()->Value, v);
        QCOMPARE(HistoryPoint(*form.FloatingOscillograph(), 49), v);
        QCOMPARE(HistoryCount(*form.HarmonicHistory()), 1);
        QCOMPARE(form.SpectrumWindow().Spectrum.Length(), 101);
        ClickHarmonic(form, 0);
        form.spbuttOptimalScaleClick();
        form.spbuttAplyAmpClick();
        QCoreApplication::processEvents();
        QVERIFY(Dialogs.Calls.empty());
    }

    // A reading repaints what it changed: each gauge its own rectangle of the picture, never
    // the whole picture, also with the floating oscillograph open over it.
    void readingRepaintsOnlyTheGauges() {
        TUserApp01Form form(Dialogs, PictureDir());
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        form.SetOscilographIndex(0);
        Feed(form, {1, 2, 3, 4, 5, 6, 100, 1000});
        QCoreApplication::processEvents();
        struct TPainted : QObject {
            QRegion Region;
            bool eventFilter(QObject*, QEvent* e) override {
                if (e->type() == QEvent::Paint)
                    Region += static_cast<QPaintEvent*>(e)->region();
                return false;
            }
        } painted;
        Child<ImageControl>(form, "Image1")->installEventFilter(&painted);
        Feed(form, {-7, 50, -120, 100, -60, 9, 700, 19000});
        QCoreApplication::processEvents();
        Child<ImageControl>(form, "Image1")->removeEventFilter(&painted);
        QRegion gauges;
        for (int i = 0; i < SensorCount; ++i) {
            const TRect r = GaugeBounds(form, i);
            gauges += QRect(r.Left, r.Top, r.Width(), r.Height());
        }
        QVERIFY(!painted.Region.isEmpty());
        QVERIFY((painted.Region - gauges).isEmpty());
    }

    // The time of the whole update, the Fourier computation included when the reading
    // completes a window. The tick counter here advances by one for every look at it.
    void timesShown() {
        TUserApp01Form form(Dialogs, PictureDir());
        std::uint32_t ticks = 1000;
        SetTickClockSource([&] { return ticks++; });
        FeedSelected(form, 1);
        QCOMPARE(Child<QLabel>(form, "StTxtFullTime")->text(), QString("1"));
        QCOMPARE(Child<QLabel>(form, "StTxtDFTTime")->text(), QString());
        for (int n = 1; n < 401; ++n)
            FeedSelected(form, 1);
        QCOMPARE(Child<QLabel>(form, "StTxtFullTime")->text(), QString("1"));
        FeedSelected(form, 1); // the 402nd: the analysis runs inside the update
        QCOMPARE(Child<QLabel>(form, "StTxtDFTTime")->text(), QString("1"));
        QCOMPARE(Child<QLabel>(form, "StTxtFullTime")->text(), QString("3"));
        // A counter that cannot be read leaves both texts empty.
        SetTickClockFailing(true);
        for (int n = 0; n < 402; ++n)
            FeedSelected(form, 1);
        QCOMPARE(Child<QLabel>(form, "StTxtFullTime")->text(), QString());
        QCOMPARE(Child<QLabel>(form, "StTxtDFTTime")->text(), QString());
    }

    // A click selects the gauge whose BoundsRect holds the point, all four edges included.
    void clickSelects_data() {
        QTest::addColumn<int>("gauge");
        QTest::addColumn<QString>("corner");
        QTest::addColumn<int>("selected");
        QTest::newRow("line, top left") << 3 << "top left" << 3;
        QTest::newRow("line, bottom right edge") << 3 << "bottom right" << 3;
        QTest::newRow("line, beside the right edge") << 3 << "right of" << 0;
        QTest::newRow("line, below the bottom edge") << 3 << "below" << 0;
        QTest::newRow("ring, top left") << 7 << "top left" << 7;
        QTest::newRow("ring, bottom right edge") << 6 << "bottom right" << 6;
        QTest::newRow("ring, above") << 6 << "above" << 0;
        QTest::newRow("ring, left of") << 7 << "left of" << 0;
    }
    void clickSelects() {
        QFETCH(int, gauge);
        QFETCH(QString, corner);
        QFETCH(int, selected);
        TUserApp01Form form(Dialogs, PictureDir());
        const TRect r = GaugeBounds(form, gauge);
        QPoint p;
        if (corner == "top left")
            p = QPoint(r.Left, r.Top);
        else if (corner == "bottom right")
            p = QPoint(r.Right, r.Bottom);
        else if (corner == "right of")
            p = QPoint(r.Right + 1, r.Bottom);
        else if (corner == "below")
            p = QPoint(r.Left, r.Bottom + 1);
        else if (corner == "above")
            p = QPoint(r.Left + 50, r.Top - 1);
        else
            p = QPoint(r.Left - 1, r.Top + 50);
        Click(form, Qt::LeftButton, p.x(), p.y());
        QCOMPARE(form.SelectedSensorIndex(), selected);
        QCOMPARE(Child<QComboBox>(form, "cbboxSelectSensor")->currentIndex(), selected);
        QCOMPARE(Child<QLabel>(form, "StaticText3")->text(), " " + QString::number(p.x()));
        QCOMPARE(Child<QLabel>(form, "StaticText4")->text(), " " + QString::number(p.y()));
        QCOMPARE(form.FindScopeAt(p.x(), p.y()), selected == 0 ? -1 : selected);
    }

    void overlappingGaugesGiveTheLowerIndex() {
        TUserApp01Form form(Dialogs, PictureDir());
        // Gauge 4 moved half over gauge 2.
        const TRect two = GaugeBounds(form, 2);
        TLineScope& four = *form.Registry()[4].LineScope();
        four.SetLeft(two.Left + 20);
        four.SetTop(two.Top + 5);
        const QPoint both(two.Left + 30, two.Top + 10);
        QVERIFY(TUserApp01Form::PointInRect(four.BoundsRect, both.x(), both.y()));
        QCOMPARE(form.FindScopeAt(both.x(), both.y()), 2);
        Click(form, Qt::LeftButton, both.x(), both.y());
        QCOMPARE(form.SelectedSensorIndex(), 2);
        // Beyond gauge 2, gauge 4 alone.
        Click(form, Qt::LeftButton, two.Right + 5, two.Top + 10);
        QCOMPARE(form.SelectedSensorIndex(), 4);
    }

    void rightClickOpensTheMenuOnAGaugeOnly() {
        TUserApp01Form form(Dialogs, PictureDir());
        const TRect r = GaugeBounds(form, 5);
        Click(form, Qt::RightButton, r.Left + 3, r.Top + 3);
        QCOMPARE(form.PopupSensorIndex(), 5);
        QVERIFY(Child<QMenu>(form, "PopupMenuLR")->isVisible());
        QCOMPARE(form.SelectedSensorIndex(), 0); // a right click selects nothing
        Child<QMenu>(form, "PopupMenuLR")->hide();
        Click(form, Qt::RightButton, 10, 10);
        QCOMPARE(form.PopupSensorIndex(), -1);
        QVERIFY(!Child<QMenu>(form, "PopupMenuLR")->isVisible());
        QVERIFY(!Child<ImageControl>(form, "Image1")->AutoPopup);
        // The commands then act on no gauge.
        form.menuHidenShowClick();
        form.menuStyleClick();
        form.menuTranparentClick();
        for (int i = 0; i < SensorCount; ++i)
            QVERIFY(GaugeVisible(form, i));
        QCOMPARE(int(form.Registry()[0].LineScope()->Style), 1);
        QVERIFY(form.Registry()[6].RingScope()->Transparent);
    }

    void hideAndShowRestoresThePicture_data() {
        QTest::addColumn<int>("gauge");
        QTest::newRow("line gauge") << 2;
        QTest::newRow("ring gauge") << 7;
    }
    void hideAndShowRestoresThePicture() {
        QFETCH(int, gauge);
        TUserApp01Form form(Dialogs, PictureDir());
        Bitmap loaded;
        QVERIFY(loaded.LoadFromFile(PictureFile()));
        loaded.SetPixelFormat(TPixelFormat::pf24bit);
        Feed(form, {1, 2, 3, 4, 5, 6, 450, 12000});
        const TRect r = GaugeBounds(form, gauge);
        const QImage shown = PictureOf(form);
        MenuCommand(form, gauge, Child<QAction>(form, "menuHidenShow"));
        QVERIFY(!GaugeVisible(form, gauge));
        QCOMPARE(Part(PictureOf(form), r), Part(loaded.Image(), r));
        MenuCommand(form, gauge, Child<QAction>(form, "menuHidenShow"));
        QVERIFY(GaugeVisible(form, gauge));
        QCOMPARE(PictureOf(form), shown);
    }

    void styleAlternates() {
        TUserApp01Form form(Dialogs, PictureDir());
        const std::uint8_t* ring = &form.Registry()[6].RingScope()->Style;
        const std::uint8_t* line = &form.Registry()[1].LineScope()->Style;
        QCOMPARE(int(*ring), 0);
        for (int expected : {1, 0, 1}) {
            MenuCommand(form, 6, Child<QAction>(form, "menuStyle"));
            QCOMPARE(int(*ring), expected);
        }
        for (int expected : {0, 1}) {
            MenuCommand(form, 1, Child<QAction>(form, "menuStyle"));
            QCOMPARE(int(*line), expected);
        }
        // A ring style other than 0 and 1 is kept; a line style keeps its upper bits.
        form.Registry()[6].RingScope()->SetStyle(7);
        MenuCommand(form, 6, Child<QAction>(form, "menuStyle"));
        QCOMPARE(int(*ring), 7);
        form.Registry()[1].LineScope()->SetStyle(6);
        MenuCommand(form, 1, Child<QAction>(form, "menuStyle"));
        QCOMPARE(int(*line), 7);
    }

    void transparencyToggles() {
        TUserApp01Form form(Dialogs, PictureDir());
        MenuCommand(form, 0, Child<QAction>(form, "menuTranparent"));
        QVERIFY(form.Registry()[0].LineScope()->Transparent);
        MenuCommand(form, 7, Child<QAction>(form, "menuTranparent"));
        QVERIFY(!form.Registry()[7].RingScope()->Transparent);
        MenuCommand(form, 7, Child<QAction>(form, "menuTranparent"));
        QVERIFY(form.Registry()[7].RingScope()->Transparent);
    }

    // Choosing the selected sensor again changes nothing; another one starts its window anew.
    void selectingFromTheList() {
        TUserApp01Form form(Dialogs, PictureDir());
        form.SetOscilographIndex(0);
        for (int n = 0; n < 10; ++n)
            FeedSelected(form, n);
        QTest::keyClick(Child<QComboBox>(form, "cbboxSelectSensor"),
                        Qt::Key_Home); // a user's choice of item 0
        QCOMPARE(Child<QProgressBar>(form, "PrBarExtracts")->value(), 9);
        QCOMPARE(form.SpectrumWindow().FillIndex, 9);
        QCOMPARE(HistoryCount(*form.FloatingOscillograph()), 10);

        QTest::keyClick(Child<QComboBox>(form, "cbboxSelectSensor"), Qt::Key_Down);
        QCOMPARE(form.SelectedSensorIndex(), 1);
        QCOMPARE(Child<QProgressBar>(form, "PrBarExtracts")->value(), 0);
        QCOMPARE(form.SpectrumWindow().FillIndex, -1);
        QCOMPARE(form.SpectrumWindow().SensorIndex, 1);
        QCOMPARE(form.SpectrumWindow().SensorName, QString("Виброметр 1"));
        QCOMPARE(HistoryCount(*form.FloatingOscillograph()), 0);
        QCOMPARE(form.FloatingOscillograph()->Title, QString("  Виброметр 1"));
        QCOMPARE(form.HarmonicHistory()->Title, "  Виброметр 1" + HistoryTitle + "0");
        QCOMPARE(double(form.HarmonicHistory()->ScaleMax), double(100 * 1.1L));
        QCOMPARE(Child<QLineEdit>(form, "edYMax")->text(), QString("100"));
        CheckConsistent(form);
        // Setting the list from the program is no click.
        Child<QComboBox>(form, "cbboxSelectSensor")->setCurrentIndex(3);
        QCOMPARE(form.SelectedSensorIndex(), 1);
    }

    void floatingOscillograph() {
        TUserApp01Form form(Dialogs, PictureDir());
        form.SelectSensor(5);
        form.SetOscilographIndex(0);
        QVERIFY(form.FloatingOscillograph());
        TOscillograph& osc = *form.FloatingOscillograph();
        QCOMPARE(osc.Panel->parentWidget(), &form);
        QCOMPARE(osc.Panel->geometry(), QRect(510, 115, 300, 200));
        QCOMPARE(osc.Title, QString("  Виброметр 5"));
        QCOMPARE(osc.Units, QString("ньют."));
        QCOMPARE(double(osc.ScaleMax), double(10 * 1.1L));
        QCOMPARE(double(osc.YellowLevel), 6.0);
        QCOMPARE(double(osc.RedLevel), 8.0);
        std::array<Extended, 8> values{};
        values[5] = 7.25;
        values[0] = -3;
        Feed(form, values);
        QCOMPARE(HistoryCount(osc), 1);
        QCOMPARE(double(HistoryPoint(osc, 0)), 7.25);
        // Selecting another sensor re-titles it and starts its history afresh.
        form.SelectSensor(7);
        QCOMPARE(osc.Title, QString("  Высота"));
        QCOMPARE(osc.Units, QString("m"));
        QCOMPARE(double(osc.ScaleMax), double(20000 * 1.1L));
        QCOMPARE(HistoryCount(osc), 0);
        form.SetOscilographIndex(1);
        QVERIFY(!form.FloatingOscillograph());
    }

    // The floating oscillograph lies over the aircraft picture: its panel hides what is under
    // it, so that neither the picture nor a gauge drawn there shows through its title and
    // value lines.
    void floatingOscillographHidesThePicture() {
        TUserApp01Form form(Dialogs, PictureDir());
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        form.SetOscilographIndex(0);
        const QFrame& panel = *form.FloatingOscillograph()->Panel;
        const QImage shot = form.grab().toImage();
        // Away from the chart and the texts: the right ends of the title and value lines.
        for (const QPoint local :
             {QPoint(panel.width() - 12, 10), QPoint(panel.width() - 12, panel.height() - 10)}) {
            const QPoint p = panel.mapTo(&form, local);
            QCOMPARE(FromQColor(shot.pixelColor(p)), clBtnFace);
        }
    }

    // An Alt-click puts the open oscillograph's corner on the clicked point, and the next one
    // opens there too; it never selects.
    void altClickMovesTheOscillograph() {
        TUserApp01Form form(Dialogs, PictureDir());
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        const TRect gauge = GaugeBounds(form, 1); // the oscillograph fits there
        Click(form, Qt::LeftButton, gauge.Left + 5, gauge.Top + 5, Qt::AltModifier);
        QVERIFY(!form.FloatingOscillograph()); // none open: nothing happens
        QCOMPARE(form.OscRect, Rect(510, 115, 810, 315));

        form.SetOscilographIndex(0);
        Click(form, Qt::LeftButton, 100, 50, Qt::AltModifier);
        QVERIFY(form.FloatingOscillograph());
        const QFrame* panel = form.FloatingOscillograph()->Panel.get();
        QCOMPARE(panel->mapToGlobal(QPoint(0, 0)),
                 Child<ImageControl>(form, "Image1")->mapToGlobal(QPoint(100, 50)));
        QCOMPARE(panel->size(), QSize(300, 200));
        const QPoint corner = form.ImageToFormPoint(100, 50);
        QCOMPARE(form.OscRect, Rect(corner.x(), corner.y(), corner.x() + 300, corner.y() + 200));
        QCOMPARE(form.FloatingOscillograph()->Title, QString("  Виброметр 0"));
        QCOMPARE(form.SelectedSensorIndex(), 0);

        Click(form, Qt::LeftButton, gauge.Left + 5, gauge.Top + 5, Qt::AltModifier);
        QCOMPARE(form.SelectedSensorIndex(), 0);
        const QPoint onGauge =
            Child<ImageControl>(form, "Image1")->mapToGlobal(QPoint(gauge.Left + 5, gauge.Top + 5));
        QCOMPARE(form.FloatingOscillograph()->Panel->mapToGlobal(QPoint(0, 0)), onGauge);
        form.SetOscilographIndex(1);
        form.SetOscilographIndex(0);
        QCOMPARE(form.FloatingOscillograph()->Panel->mapToGlobal(QPoint(0, 0)), onGauge);
        // The oscillograph lies over the page control and takes the clicks there.
        const QPoint inside = form.FloatingOscillograph()->Panel->geometry().center();
        QCOMPARE(form.childAt(inside)->window(), &form);
        QVERIFY(form.FloatingOscillograph()->Panel->isAncestorOf(form.childAt(inside)) ||
                form.childAt(inside) == form.FloatingOscillograph()->Panel.get());
    }

    void samplesFillTheWindow() {
        TUserApp01Form form(Dialogs, PictureDir());
        for (int n = 0; n < 401; ++n) {
            FeedSelected(form, 1000 + n);
            QCOMPARE(Child<QProgressBar>(form, "PrBarExtracts")->value(), n);
            QCOMPARE(form.SpectrumWindow().FillIndex, n);
        }
        QCOMPARE(double(form.SpectrumWindow().Samples[0]), 1000.0);
        QCOMPARE(double(form.SpectrumWindow().Samples[400]), 1400.0);
        QCOMPARE(HistoryCount(*form.HarmonicHistory()), 0);
        QVERIFY(Child<QLabel>(form, "StTxtDFTTime")->text().isEmpty());
        FeedSelected(form, -5); // the 402nd is analysed, not stored
        QCOMPARE(form.SpectrumWindow().FillIndex, -1);
        QCOMPARE(Child<QProgressBar>(form, "PrBarExtracts")->value(), 0);
        QCOMPARE(double(form.SpectrumWindow().Samples[0]), 1000.0);
        QCOMPARE(HistoryCount(*form.HarmonicHistory()), 1);
        // Harmonic 0 is the window's mean: 1200.
        QVERIFY(std::fabs(double(HistoryPoint(*form.HarmonicHistory(), 0)) - 1200) < 1e-9);
        QVERIFY(!Child<QLabel>(form, "StTxtDFTTime")->text().isEmpty());
        FeedSelected(form, 77);
        QCOMPARE(double(form.SpectrumWindow().Samples[0]), 77.0);
        QCOMPARE(form.SpectrumWindow().FillIndex, 0);
    }

    // A recording of the floating oscillograph that a reading ends has its save dialog open
    // once that reading has reached every window. The readings that come while the dialog is
    // open (its event loop runs the timer) follow it into the spectrum's window, in order.
    void readingsWhileAnOscillogramIsSaved() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        TUserApp01Form form(Dialogs, PictureDir());
        form.SetOscilographIndex(0);
        QVERIFY(form.FloatingOscillograph());
        form.FloatingOscillograph()->RecordPoints = 2;
        form.FloatingOscillograph()->Menu->findChild<QAction*>("M_RUN_PNT")->trigger();
        FeedSelected(form, 1000);
        Dialogs.AnswerText(dir.filePath("osc.txt"));
        Dialogs.WhileSaveOpen = [&] {
            FeedSelected(form, 2000);
            FeedSelected(form, 3000);
        };
        auto noHook = qScopeGuard([&] { Dialogs.WhileSaveOpen = nullptr; });
        FeedSelected(form, 1001); // the recording's last point
        QCoreApplication::processEvents();
        QCOMPARE(form.SpectrumWindow().FillIndex, 3);
        QCOMPARE(double(form.SpectrumWindow().Samples[0]), 1000.0);
        QCOMPARE(double(form.SpectrumWindow().Samples[1]), 1001.0);
        QCOMPARE(double(form.SpectrumWindow().Samples[2]), 2000.0);
        QCOMPARE(double(form.SpectrumWindow().Samples[3]), 3000.0);
        QVERIFY(QFile::exists(dir.filePath("osc.txt")));
        CheckConsistent(form);
    }

    // The engine analyses the window over the selected sensor's period with the trapezoid
    // rule and phases in radians.
    void windowIsAnalysedOverThePeriod() {
        TUserApp01Form form(Dialogs, PictureDir());
        form.SelectSensor(1); // 10 ms
        for (int n = 0; n <= 400; ++n)
            FeedSelected(form, HarmonicSample(3, 40, n) + HarmonicSample(7, 5, n));
        FeedSelected(form, 0);
        const TDTF03& dft = *form.FourierEngine();
        QCOMPARE(double(dft.ArgStart), 0.0);
        QCOMPARE(double(dft.ArgEnd), 10.0);
        QCOMPARE(int(dft.IntegrationRule), 0);
        QVERIFY(!dft.PhaseInDegrees);
        QCOMPARE(dft.HarmonicHigh, 100);
        for (int k = 0; k <= 100; ++k) {
            const double want = k == 3 ? 40 : (k == 7 ? 5 : 0);
            QVERIFY2(std::fabs(double(dft.Amplitude(std::uint16_t(k))) - want) < 1e-9,
                     qPrintable(QString::number(k)));
        }
        QVERIFY(std::fabs(double(dft.Phase(3))) < 1e-9 ||
                std::fabs(double(dft.Phase(3)) - 2 * std::numbers::pi) < 1e-9);
    }

    // Each analysis hands the spectrum to the scope, which shows it with the followed
    // harmonic selected; the history gets that harmonic's amplitude.
    void analysisShowsTheSpectrum() {
        TUserApp01Form form(Dialogs, PictureDir());
        QCOMPARE(ScopePixels(form, form.SpectrumView()->AmpColor), 0);
        FeedWindow(form, [](int n) { return HarmonicSample(5, 3, n) + 1; });
        const TArrSpectr& spectrum = form.SpectrumWindow().Spectrum;
        QCOMPARE(spectrum.Length(), 101);
        QVERIFY(spectrum.SameArray(form.SpectrumView()->Spectrum));
        for (int k = 0; k <= 100; ++k) {
            QCOMPARE(spectrum[k].Amp, double(form.FourierEngine()->Amplitude(std::uint16_t(k))));
            QCOMPARE(spectrum[k].Phase, double(form.FourierEngine()->Phase(std::uint16_t(k))));
        }
        QVERIFY(std::fabs(spectrum[5].Amp - 3) < 1e-12);
        QVERIFY(std::fabs(spectrum[0].Amp - 1) < 1e-12);
        QCOMPARE(form.SpectrumView()->Selected, 0);
        QVERIFY(form.SpectrumView()->ReadoutText().startsWith("Гармоника Num = 0;"));
        QVERIFY(ScopePixels(form, form.SpectrumView()->AmpColor) > 50);
        QCOMPARE(HistoryCount(*form.HarmonicHistory()), 1);
        QCOMPARE(double(HistoryPoint(*form.HarmonicHistory(), 0)), spectrum[0].Amp);

        // The next window gets an array of its own; the scope shows the new one.
        FeedWindow(form, [](int n) { return HarmonicSample(2, 4, n); });
        QVERIFY(form.SpectrumWindow().Spectrum.SameArray(form.SpectrumView()->Spectrum));
        QVERIFY(std::fabs(form.SpectrumView()->Spectrum[2].Amp - 4) < 1e-12);
        QCOMPARE(HistoryCount(*form.HarmonicHistory()), 2);

        // Another sensor blanks the picture and starts the history anew.
        form.SelectSensor(3);
        QCOMPARE(ScopePixels(form, form.SpectrumView()->AmpColor), 0);
        QCOMPARE(HistoryCount(*form.HarmonicHistory()), 0);
        QCOMPARE(form.SelectedHarmonicIndex(), 0);
    }

    // A harmonic picked on the scope becomes the followed one: its index, its frequency and
    // the history's title and levels for the selected sensor.
    void pickingAHarmonic_data() {
        QTest::addColumn<int>("sensor");
        QTest::addColumn<int>("harmonic");
        QTest::addColumn<QString>("frequency");
        QTest::addColumn<double>("scale");
        QTest::addColumn<double>("yellow");
        QTest::addColumn<double>("red");
        QTest::newRow("Виброметр 0, 3") << 0 << 3 << "150 Hz" << 10.0 << 6.0 << 8.0;
        QTest::newRow("Виброметр 1, 1") << 1 << 1 << "100 Hz" << 100.0 << 60.0 << 80.0;
        QTest::newRow("Виброметр 3, 100") << 3 << 100 << "5000 Hz" << 150.0 << 70.0 << 90.0;
        QTest::newRow("Виброметр 5, 37") << 5 << 37 << "3700 Hz" << 10.0 << 6.0 << 8.0;
    }
    void pickingAHarmonic() {
        QFETCH(int, sensor);
        QFETCH(int, harmonic);
        QFETCH(QString, frequency);
        QFETCH(double, scale);
        QFETCH(double, yellow);
        QFETCH(double, red);
        TUserApp01Form form(Dialogs, PictureDir());
        form.SelectSensor(sensor);
        FeedWindow(form, [](int n) { return HarmonicSample(1, 1, n); });
        QCOMPARE(HistoryCount(*form.HarmonicHistory()), 1);
        ClickHarmonic(form, harmonic);
        QCOMPARE(form.SpectrumView()->Selected, harmonic);
        QCOMPARE(form.SelectedHarmonicIndex(), harmonic);
        QCOMPARE(Child<QLabel>(form, "stxtGrmNum")->text(), QString::number(harmonic));
        QCOMPARE(Child<QLabel>(form, "stxtGrmFreq")->text(), frequency);
        QCOMPARE(form.HarmonicHistory()->Title, "  " + SensorTable[std::size_t(sensor)].Name +
                                                    HistoryTitle + QString::number(harmonic));
        QCOMPARE(double(form.HarmonicHistory()->ScaleMax), double(Extended(scale) * 1.1L));
        QCOMPARE(double(form.HarmonicHistory()->YellowLevel), yellow);
        QCOMPARE(double(form.HarmonicHistory()->RedLevel), red);
        QCOMPARE(HistoryCount(*form.HarmonicHistory()), 0);
        // The next spectrum keeps it selected, and its amplitude goes into the history.
        FeedWindow(form, [&](int n) { return HarmonicSample(harmonic, 2.5, n); });
        QCOMPARE(form.SpectrumView()->Selected, harmonic);
        QCOMPARE(HistoryCount(*form.HarmonicHistory()), 1);
        QVERIFY(std::fabs(double(HistoryPoint(*form.HarmonicHistory(), 0)) - 2.5) < 1e-12);
        QCOMPARE(Child<QLabel>(form, "stxtGrmNum")->text(), QString::number(harmonic));
    }

    void pickingTheFollowedHarmonicKeepsTheHistory() {
        TUserApp01Form form(Dialogs, PictureDir());
        FeedWindow(form, [](int n) { return HarmonicSample(4, 1, n); });
        ClickHarmonic(form, 0); // followed from the start: nothing changes
        QCOMPARE(HistoryCount(*form.HarmonicHistory()), 1);
        QCOMPARE(Child<QLabel>(form, "stxtGrmNum")->text(), QString("0"));
        QCOMPARE(Child<QLabel>(form, "stxtGrmFreq")->text(), QString("0"));
        ClickHarmonic(form, 4);
        QCOMPARE(HistoryCount(*form.HarmonicHistory()), 0);
        FeedWindow(form, [](int n) { return HarmonicSample(4, 1, n); });
        FeedWindow(form, [](int n) { return HarmonicSample(4, 2, n); });
        QCOMPARE(HistoryCount(*form.HarmonicHistory()), 2);
        ClickHarmonic(form, 4);
        QCOMPARE(HistoryCount(*form.HarmonicHistory()), 2);
        QVERIFY(std::fabs(double(HistoryPoint(*form.HarmonicHistory(), 1)) - 2) < 1e-12);
        // A change of sensor keeps the followed harmonic.
        form.SelectSensor(2);
        QCOMPARE(form.SelectedHarmonicIndex(), 4);
        QCOMPARE(form.HarmonicHistory()->Title, "  Виброметр 2" + HistoryTitle + "4");
    }

    // After a change of sensor the blank scope holds nothing of the sensor before: a click on
    // it picks no harmonic (whose frequency would be worked out with the new sensor's period)
    // and a save writes no file, until the new sensor's first window is analysed.
    void anotherSensorLeavesNoSpectrumToPick() {
        QTemporaryDir dir;
        TUserApp01Form form(Dialogs, PictureDir());
        FeedWindow(form, [](int n) { return HarmonicSample(3, 4, n); });
        const TSpectrScope& scope = *form.SpectrumView();
        const int span = scope.GetXAxisRect().Right - scope.GetXAxisRect().Left;
        const QPoint third(scope.GetXAxisRect().Left + int(3.5 * span / scope.Spectrum.Length()),
                           scope.GetPlotRect().Top + 10);
        form.SelectSensor(1);
        QTest::mouseClick(scope.Image.data(), Qt::LeftButton, Qt::NoModifier, third);
        // Harmonic 0 stays followed, read out for the new sensor.
        QCOMPARE(form.SelectedHarmonicIndex(), 0);
        QCOMPARE(Child<QLabel>(form, "stxtGrmNum")->text(), QString("0"));
        QCOMPARE(Child<QLabel>(form, "stxtGrmFreq")->text(), QString("0 Hz"));
        QCOMPARE(ScopePixels(form, scope.AmpColor), 0);
        Dialogs.AnswerText(dir.filePath("spectrum"));
        TSpectrScope::FindPopupItem(scope.Menu.get(), "mSaveToFileAS")->trigger();
        QVERIFY(!QFileInfo::exists(dir.filePath("spectrum.txt")));
        // The new sensor's window brings its own spectrum, with the followed harmonic.
        FeedWindow(form, [](int n) { return HarmonicSample(3, 40, n); });
        QVERIFY(std::fabs(scope.Spectrum[3].Amp - 40) < 1e-9);
        QCOMPARE(scope.Selected, 0);
        QVERIFY(ScopePixels(form, scope.AmpColor) > 0);
    }

    // The spectrum of the window, saved from the scope's menu: the header, one line per
    // harmonic with its amplitude and phase, and the end, in the user's separator.
    void savingTheSpectrum_data() {
        QTest::addColumn<QChar>("separator");
        QTest::newRow("comma") << QChar(',');
        QTest::newRow("point") << QChar('.');
    }
    void savingTheSpectrum() {
        QFETCH(QChar, separator);
        SetDecimalSeparator(separator);
        QTemporaryDir dir;
        TUserApp01Form form(Dialogs, PictureDir());
        FeedWindow(form, [](int n) { return HarmonicSample(3, 0.25, n) + 2; });
        Dialogs.AnswerText(dir.filePath("spectrum")); // the dialog adds ".txt"
        QAction* save =
            TSpectrScope::FindPopupItem(form.SpectrumView()->Menu.get(), "mSaveToFileAS");
        save->trigger();
        QFile file(dir.filePath("spectrum.txt"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        QVERIFY(bytes.endsWith("\r\n"));
        const QStringList lines = FromCp1251(bytes.chopped(2)).split("\r\n");
        QCOMPARE(lines.size(), 6 + 101 + 2);
        QCOMPARE(lines[0], QString("// СПЕКТР Ver 1.01."));
        QVERIFY(lines[1].startsWith("// ФАЙЛ СОХРАНЕН : "));
        QCOMPARE(lines[2], QString("// XB 0"));
        QCOMPARE(lines[3], QString("// XE 0"));
        QCOMPARE(lines[4], QString("// Колонки :  Num,  Amp,  Phs(rad)"));
        QCOMPARE(lines[5], QString("// "));
        const TArrSpectr& spectrum = form.SpectrumWindow().Spectrum;
        for (int k = 0; k <= 100; ++k) {
            const QStringList fields = lines[6 + k].split('\t');
            QCOMPARE(fields.size(), 3);
            QCOMPARE(fields[0], FormatInt("%3d", k));
            QCOMPARE(fields[1], FloatToStrE(spectrum[k].Amp));
            QCOMPARE(fields[2], FloatToStrE(spectrum[k].Phase));
        }
        QCOMPARE(lines[6 + 3].split('\t')[1],
                 QString("2.50000000000000E-001").replace('.', separator));
        QCOMPARE(lines[6].split('\t')[1], QString("2.00000000000000E+000").replace('.', separator));
        QCOMPARE(lines[107], QString("// "));
        QCOMPARE(lines[108], QString("// КОНЕЦ"));
    }

    // A sensor without a spectrum hides the page, blanks its texts and collects nothing.
    void sensorWithoutSpectrum() {
        TUserApp01Form form(Dialogs, PictureDir());
        for (int n = 0; n < 50; ++n)
            FeedSelected(form, 1);
        form.SelectSensor(6);
        QVERIFY(!form.SpectrumPageShown());
        for (const QString& text :
             {Child<QLineEdit>(form, "edYMax")->text(), Child<QLineEdit>(form, "edY1Alarm")->text(),
              Child<QLineEdit>(form, "edY2Alarm")->text(),
              Child<QLabel>(form, "stxtGrmNum")->text(), Child<QLabel>(form, "stxtGrmFreq")->text(),
              Child<QLabel>(form, "StTxtDFTTime")->text()})
            QVERIFY2(text.isEmpty(), qPrintable(text));
        QCOMPARE(form.HarmonicHistory()->Title, QString("  "));
        QCOMPARE(form.HarmonicHistory()->Units, QString());
        for (int n = 0; n < 500; ++n)
            FeedSelected(form, 300);
        QCOMPARE(form.SpectrumWindow().FillIndex, -1);
        QCOMPARE(Child<QProgressBar>(form, "PrBarExtracts")->value(), 0);
        QCOMPARE(HistoryCount(*form.HarmonicHistory()), 0);
        form.SelectSensor(2);
        QVERIFY(form.SpectrumPageShown());
        QCOMPARE(Child<QLineEdit>(form, "edYMax")->text(), QString("150"));
        FeedSelected(form, 1);
        QCOMPARE(form.SpectrumWindow().FillIndex, 0);
    }

    void selectionOutsideTheTableIsRefused_data() {
        QTest::addColumn<int>("index");
        QTest::newRow("-1") << -1;
        QTest::newRow("8") << 8;
    }
    void selectionOutsideTheTableIsRefused() {
        QFETCH(int, index);
        TUserApp01Form form(Dialogs, PictureDir());
        form.SelectSensor(3);
        form.SelectSensor(index);
        QCOMPARE(form.SelectedSensorIndex(), 3);
        form.SetOscilographIndex(0);
        form.SetupOscillograph(form.FloatingOscillograph(), index);
        QCOMPARE(form.FloatingOscillograph()->Title, QString("  Виброметр 3"));
        form.SetupHarmonicOscillograph(form.HarmonicHistory(), index, 4);
        QCOMPARE(form.HarmonicHistory()->Title, "  Виброметр 3" + HistoryTitle + "0");
        form.SetupLineScope(form.Registry()[0].LineScope(), index);
        form.SetupRingScope(form.Registry()[6].RingScope(), index);
        form.SetupLineScope(nullptr, 0);
        form.SetupOscillograph(nullptr, 0);
        QCOMPARE(form.Registry()[0].LineScope()->Caption, QString("Виброметр 0"));
        QCOMPARE(form.Registry()[6].RingScope()->Caption, QString("Скорость"));
    }

    // The optimal scale fits the history to the last spectrum's largest amplitude, and shows
    // the values in the user's separator.
    void optimalScale_data() {
        QTest::addColumn<QChar>("separator");
        QTest::newRow("comma") << QChar(',');
        QTest::newRow("point") << QChar('.');
    }
    void optimalScale() {
        QFETCH(QChar, separator);
        SetDecimalSeparator(separator);
        TUserApp01Form form(Dialogs, PictureDir());
        form.SelectSensor(1); // scale -100 to 100, zones 60 and 80
        for (int n = 0; n <= 401; ++n)
            FeedSelected(form, 12.5); // a constant: harmonic 0 of 12.5 is the largest
        QVERIFY(std::fabs(double(form.FourierEngine()->MaxAmplitude) - 12.5) < 1e-12);
        Child<QToolButton>(form, "spbuttOptimalScale")->click();
        const auto text = [&](const char* t) { return QString(t).replace('.', separator); };
        QCOMPARE(Child<QLineEdit>(form, "edYMax")->text(), text("12.500"));
        QCOMPARE(Child<QLineEdit>(form, "edY1Alarm")->text(), text("7.5000"));
        QCOMPARE(Child<QLineEdit>(form, "edY2Alarm")->text(), text("10.000"));
        QVERIFY(std::fabs(double(form.HarmonicHistory()->ScaleMax) - 13.75) < 1e-12);
        QVERIFY(std::fabs(double(form.HarmonicHistory()->YellowLevel) - 7.5) < 1e-12);
        QVERIFY(std::fabs(double(form.HarmonicHistory()->RedLevel) - 10) < 1e-12);
        // The exact figures of an exact maximum.
        form.FourierEngine()->MaxAmplitude = 12.5;
        form.spbuttOptimalScaleClick();
        QCOMPARE(double(form.HarmonicHistory()->ScaleMax), 13.75);
        QCOMPARE(double(form.HarmonicHistory()->YellowLevel), 7.5);
        QCOMPARE(double(form.HarmonicHistory()->RedLevel), 10.0);
    }

    void optimalScaleNeedsAnAmplitude_data() {
        QTest::addColumn<QByteArray>("maximum"); // as an extended constant
        QTest::addColumn<bool>("fits");
        QTest::newRow("none yet") << QByteArray("0") << false;
        QTest::newRow("at the floor") << QByteArray("0.000001") << false;
        QTest::newRow("just above") << QByteArray("0.0000010000001") << true;
    }
    void optimalScaleNeedsAnAmplitude() {
        QFETCH(QByteArray, maximum);
        QFETCH(bool, fits);
        SetDecimalSeparator('.');
        TUserApp01Form form(Dialogs, PictureDir());
        const Extended m = std::strtold(maximum.constData(), nullptr);
        form.FourierEngine()->MaxAmplitude = m;
        form.spbuttOptimalScaleClick();
        QCOMPARE(Child<QLineEdit>(form, "edYMax")->text(),
                 fits ? QString("0.00000") : QString("10"));
        QCOMPARE(double(form.HarmonicHistory()->ScaleMax),
                 fits ? double(m * 1.1L) : double(10 * 1.1L));
    }

    void applyTakesTheNumbersTyped_data() {
        QTest::addColumn<QChar>("separator");
        QTest::addColumn<QString>("max");
        QTest::addColumn<QString>("yellow");
        QTest::addColumn<QString>("red");
        QTest::addColumn<double>("scale");
        QTest::addColumn<double>("yellowLevel");
        QTest::addColumn<double>("redLevel");
        const double scale = double(10 * 1.1L); // as configured for "Виброметр 0"
        QTest::newRow("all, comma") << QChar(',') << "25,5"
                                    << "12,25"
                                    << "20" << 25.5 << 12.25 << 20.0;
        QTest::newRow("all, point") << QChar('.') << "25.5"
                                    << "12.25"
                                    << " 20 " << 25.5 << 12.25 << 20.0;
        QTest::newRow("not numbers") << QChar('.') << "abc"
                                     << ""
                                     << "1,5" << scale << 6.0 << 8.0;
        QTest::newRow("only the red") << QChar(',') << "1e"
                                      << "x"
                                      << "-3" << scale << 6.0 << -3.0;
    }
    void applyTakesTheNumbersTyped() {
        QFETCH(QChar, separator);
        QFETCH(QString, max);
        QFETCH(QString, yellow);
        QFETCH(QString, red);
        QFETCH(double, scale);
        QFETCH(double, yellowLevel);
        QFETCH(double, redLevel);
        SetDecimalSeparator(separator);
        TUserApp01Form form(Dialogs, PictureDir());
        Child<QLineEdit>(form, "edYMax")->setText(max);
        Child<QLineEdit>(form, "edY1Alarm")->setText(yellow);
        Child<QLineEdit>(form, "edY2Alarm")->setText(red);
        Child<QToolButton>(form, "spbuttAplyAmp")->click();
        QCOMPARE(double(form.HarmonicHistory()->ScaleMax), scale); // no headroom added
        if (scale == 25.5)
            QCOMPARE(double(form.HarmonicHistory()->ScaleStep), 25.5 / 5);
        QCOMPARE(double(form.HarmonicHistory()->YellowLevel), yellowLevel);
        QCOMPARE(double(form.HarmonicHistory()->RedLevel), redLevel);
        QVERIFY(Dialogs.Calls.empty());
    }

    void clearHistory() {
        TUserApp01Form form(Dialogs, PictureDir());
        for (int n = 0; n < 402 * 3; ++n)
            FeedSelected(form, n % 7);
        QCOMPARE(HistoryCount(*form.HarmonicHistory()), 3);
        Child<QToolButton>(form, "spbuttClearHistory")->click();
        QCOMPARE(HistoryCount(*form.HarmonicHistory()), 0);
    }

    // Whatever the user does in whatever order while readings come in, the window's parts
    // agree with each other.
    void anyOrderOfActionsStaysConsistent() {
        TUserApp01Form form(Dialogs, PictureDir());
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QRandomGenerator random(20240611);
        int analyses = 0;
        for (int step = 0; step < 6000; ++step) {
            std::array<Extended, 8> values{};
            for (Extended& v : values)
                v = (random.generateDouble() - 0.5) * std::pow(10.0, random.bounded(7));
            const bool full = form.SpectrumWindow().FillIndex == 400;
            Feed(form, values);
            analyses += full && form.SpectrumWindow().FillIndex == -1;
            // Now and then an action; a sensor is changed seldom enough for windows to fill.
            switch (random.bounded(600)) {
            case 0:
                form.SelectSensor(int(random.bounded(-1, 9)));
                break;
            case 1:
                form.SetOscilographIndex(int(random.bounded(2)));
                break;
            case 2: {
                const int g = int(random.bounded(8));
                MenuCommand(form, g, Child<QAction>(form, "menuHidenShow"));
                break;
            }
            case 3:
                Click(form, Qt::LeftButton, int(random.bounded(800)), int(random.bounded(560)),
                      random.bounded(2) ? Qt::AltModifier : Qt::NoModifier);
                break;
            case 4:
                QTest::keyClick(Child<QComboBox>(form, "cbboxSelectSensor"),
                                random.bounded(2) ? Qt::Key_Down : Qt::Key_Up);
                break;
            case 5:
                form.spbuttOptimalScaleClick();
                break;
            case 6:
            case 7:
            case 8:
                if (!form.SpectrumView()->Spectrum.Empty())
                    ClickHarmonic(form, int(random.bounded(101)));
                break;
            case 9:
            case 10:
                form.SetOscilographIndex(int(random.bounded(2)));
                break;
            default:
                break;
            }
            CheckConsistent(form);
            if (QTest::currentTestFailed())
                return;
        }
        QVERIFY2(analyses >= 5, qPrintable(QString::number(analyses)));
        QVERIFY(Dialogs.Calls.empty());
    }
};

QTEST_MAIN(TestConsole)
#include "tst_console.moc"
