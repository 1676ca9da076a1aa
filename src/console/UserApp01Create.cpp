// The console window's creation and destruction: its controls at their designed places, the
// aircraft picture, the eight gauges from the sensor table and their release.

#include "UserApp01Main.h"

#include "Controls.h"
#include "DataFiles.h"
#include "ImgLoadSave01.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QFontMetrics>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QProgressBar>
#include <QRadioButton>
#include <QTabWidget>
#include <QToolButton>

#include <algorithm>
#include <utility>

namespace {

constexpr int DesignWidth = 849;
constexpr int DesignHeight = 711;
constexpr int LineGaugeLength = 180;
constexpr int RingGaugeSize = 110;

// A label whose text wraps inside its designed place, centred or from the left. Where our font
// needs more lines than the designed height holds, the label grows to the right, as far as its
// parent has room, until the text fits: a cut-off last line would lose words (the "(msec)" of
// Label12).
QLabel* NewWrappedLabel(QWidget* parent, const char* name, const QString& text, const QRect& place,
                        bool centred) {
    QLabel* label = NewLabel(parent, name, text, place.x(), place.y());
    label->setWordWrap(true);
    const Qt::Alignment alignment = (centred ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignTop;
    label->setAlignment(alignment);
    const QFontMetrics metrics = label->fontMetrics();
    const auto needed = [&](int width) {
        return metrics.boundingRect(QRect(0, 0, width, 10000), int(alignment) | Qt::TextWordWrap,
                                    text);
    };
    // A line shows when its glyphs do, the spacing below the last one aside.
    const int step = std::max(1, needed(10000).height());
    const int held = std::max(1, (place.height() - metrics.height()) / step + 1);
    const auto fits = [&](int width) {
        const QRect r = needed(width);
        return (r.height() + step - 1) / step <= held && r.width() <= width;
    };
    const int room = parent->width() - place.x() - 1; // the parent's right edge stays clear
    int width = place.width();
    while (!fits(width) && width < room)
        ++width;
    label->setGeometry(place.x(), place.y(), fits(width) ? width : place.width(), place.height());
    return label;
}

// The speed buttons' small pictures, drawn here so that they look the same on every desktop.
enum class TGlyph { Apply, Fit, Clear };

QPixmap GlyphPixmap(TGlyph glyph) {
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing, true);
    switch (glyph) {
    case TGlyph::Apply: // a green tick: take the typed values
        p.setPen(QPen(QColor(0, 128, 0), 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPolyline(QPolygonF({QPointF(3, 8.5), QPointF(6.5, 12), QPointF(13, 4)}));
        break;
    case TGlyph::Fit: // arrows up and down to a bar: fit the scale
        p.setPen(QPen(QColor(0, 0, 160), 1.5));
        p.drawLine(QPointF(8, 2), QPointF(8, 14));
        p.drawPolyline(QPolygonF({QPointF(5, 5), QPointF(8, 2), QPointF(11, 5)}));
        p.drawPolyline(QPolygonF({QPointF(5, 11), QPointF(8, 14), QPointF(11, 11)}));
        p.drawLine(QPointF(2, 8), QPointF(14, 8));
        break;
    case TGlyph::Clear: // a red cross: clear the history
        p.setPen(QPen(QColor(192, 0, 0), 2.5, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(4, 4), QPointF(12, 12));
        p.drawLine(QPointF(12, 4), QPointF(4, 12));
        break;
    }
    return pixmap;
}

QToolButton* NewSpeedButton(QWidget* parent, const char* name, const QString& hint, TGlyph glyph,
                            const QRect& place) {
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setToolTip(hint);
    button->setIcon(QIcon(GlyphPixmap(glyph)));
    button->setIconSize(QSize(16, 16));
    button->setAutoRaise(true);
    button->setGeometry(place);
    return button;
}

QFrame* NewPlacedPanel(QWidget* parent, const char* name, const QRect& place) {
    QFrame* panel = NewPanel(parent, name);
    panel->setGeometry(place);
    return panel;
}

// A static text whose background takes the given colour.
QLabel* NewColouredText(QWidget* parent, const char* name, const QRect& place, TColor colour) {
    QLabel* text = NewStaticText(parent, name, place);
    SetControlColor(text, colour);
    return text;
}

} // namespace

TUserApp01Form::TUserApp01Form(Dialogs& dialogs, QString programDir, QWidget* parent)
    : QWidget(parent), Messages(dialogs), ProgramDir(std::move(programDir)) {
    SetUpWindow(this, "UserApp01Form",
                "  Консоль для наблюдения за силовыми нагрузками на крыльях. Версия 3.01.");

    CreateControls();
    resize(DesignWidth, DesignHeight);
    CentreOnScreen(this, DesignWidth, DesignHeight);
    ConnectHandlers();

    FormCreate();
}

TUserApp01Form::~TUserApp01Form() {
    // The controls outlive this body (QWidget frees them later), and they may still signal
    // while they go: the window's own handlers are dropped before anything else.
    for (QObject* control : findChildren<QObject*>())
        QObject::disconnect(control, nullptr, this, nullptr);
    Image1->OnMouseDown = nullptr;
    FormDestroy();
}

void TUserApp01Form::CreateControls() {
    CreatePanel1();
    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName("PageControl1");
    PageControl1->setGeometry(6, 74, 825, 606);
    CreateSensorsPage();
    CreateSpectrumPage();
    PageControl1->setCurrentWidget(TabSopes);
    CreatePopupMenu();
}

void TUserApp01Form::CreatePanel1() {
    Panel1 = NewPlacedPanel(this, "Panel1", QRect(8, 8, 825, 60));
    QWidget* p = Panel1;
    Label4 = NewWrappedLabel(p, "Label4", " Для выбора датчика кликните на его изображение",
                             QRect(8, 8, 121, 41), true);
    Label5 = NewLabel(p, "Label5", "X", 138, 10);
    StaticText3 = NewColouredText(p, "StaticText3", QRect(152, 10, 57, 17), clInactiveCaptionText);
    Label6 = NewLabel(p, "Label6", "Y", 139, 32);
    StaticText4 = NewColouredText(p, "StaticText4", QRect(152, 31, 57, 17), clInactiveCaptionText);
    Label1 = NewLabel(p, "Label1", "Выбранный датчик", 227, 9);
    cbboxSelectSensor = NewList(p, "cbboxSelectSensor", {}, QRect(226, 27, 137, 21));

    rdgrpOscilograph = new QGroupBox("    Осциллограф  ", p);
    rdgrpOscilograph->setObjectName("rdgrpOscilograph");
    rdgrpOscilograph->setGeometry(377, 7, 177, 41);
    OscilographItems = new QButtonGroup(rdgrpOscilograph);
    const QStringList items = {"Включить", "Выключить"};
    const int column = (rdgrpOscilograph->width() - 16) / int(items.size());
    for (int i = 0; i < items.size(); ++i) {
        auto* item = new QRadioButton(items[i], rdgrpOscilograph);
        item->setObjectName(QString("rdgrpOscilographItem%1").arg(i));
        item->setGeometry(8 + i * column, 17, column, 19);
        OscilographItems->addButton(item, i);
    }
    OscilographItems->button(1)->setChecked(true);

    Label2 = NewLabel(p, "Label2", "Время DTF (msec)", 568, 16);
    StTxtDFTTime = NewStaticText(p, "StTxtDFTTime", QRect(568, 32, 97, 17));
    Label12 = NewWrappedLabel(p, "Label12", "Время обработки одной точки (msec)",
                              QRect(673, 3, 97, 25), false);
    StTxtFullTime = NewStaticText(p, "StTxtFullTime", QRect(672, 32, 97, 17));
    // The two times change with the readings: each paints its own face, so that the panel and
    // the window beneath it are not painted with it.
    StTxtDFTTime->setAutoFillBackground(true);
    StTxtFullTime->setAutoFillBackground(true);
}

void TUserApp01Form::CreateSensorsPage() {
    TabSopes = new QWidget;
    TabSopes->setObjectName("TabSopes");
    PageControl1->addTab(TabSopes, "Датчики");
    Image1 = new ImageControl(TabSopes);
    Image1->setObjectName("Image1");
    Image1->setGeometry(8, 8, 800, 560);
}

void TUserApp01Form::CreateSpectrumPage() {
    TabSpectr = new QWidget;
    TabSpectr->setObjectName("TabSpectr");
    PageControl1->addTab(TabSpectr, "Спектр");
    QWidget* t = TabSpectr;
    PanelSpectr = NewPlacedPanel(t, "PanelSpectr", QRect(8, 8, 801, 305));
    Label3 = NewLabel(t, "Label3", "Накопление выборки для спектра сигнала", 8, 317);
    PrBarExtracts = new QProgressBar(t);
    PrBarExtracts->setObjectName("PrBarExtracts");
    PrBarExtracts->setTextVisible(false);
    PrBarExtracts->setGeometry(8, 332, 801, 14);

    PanelOsc02CTRL = NewPlacedPanel(t, "PanelOsc02CTRL", QRect(8, 352, 241, 217));
    QWidget* c = PanelOsc02CTRL;
    Label7 = NewLabel(c, "Label7", "№ гармрники", 24, 8);
    stxtGrmNum = NewStaticText(c, "stxtGrmNum", QRect(17, 29, 89, 17));
    stxtGrmNum->setText("0");
    Label13 = NewLabel(c, "Label13", "Частота гармоники", 120, 8);
    stxtGrmFreq = NewStaticText(c, "stxtGrmFreq", QRect(113, 29, 104, 17));
    stxtGrmFreq->setText("0");
    edYMax = NewEdit(c, "edYMax", "20", QRect(16, 56, 89, 21));
    Label8 = NewLabel(c, "Label8", "Макс. амплитуда", 115, 61);
    edY2Alarm = NewEdit(c, "edY2Alarm", "20", QRect(16, 83, 89, 21));
    Label10 = NewLabel(c, "Label10", "Ампл. красной зоны", 113, 86);
    edY1Alarm = NewEdit(c, "edY1Alarm", "20", QRect(16, 110, 89, 21));
    Label9 = NewLabel(c, "Label9", "Ампл. желтой зоны", 113, 111);
    spbuttAplyAmp = NewSpeedButton(c, "spbuttAplyAmp", "Применить установленные значения амплитуд",
                                   TGlyph::Apply, QRect(17, 141, 25, 25));
    spbuttOptimalScale = NewSpeedButton(c, "spbuttOptimalScale", "Подобрать значения амплитуд",
                                        TGlyph::Fit, QRect(81, 141, 25, 25));
    spbuttClearHistory = NewSpeedButton(c, "spbuttClearHistory", "Очистка истории", TGlyph::Clear,
                                        QRect(199, 141, 25, 25));
    Label11 = NewWrappedLabel(
        c, "Label11", "Управление осциллографом для выбранной гармоники на выбранном индикаторе. ",
        QRect(9, 172, 225, 43), true);
    CreateSpectrogramButton();

    PanelOS2 = NewPlacedPanel(t, "PanelOS2", QRect(256, 353, 553, 216));
}

void TUserApp01Form::CreatePopupMenu() {
    PopupMenuLR = new QMenu(this);
    PopupMenuLR->setObjectName("PopupMenuLR");
    auto item = [this](const char* name, const QString& caption) {
        QAction* action = PopupMenuLR->addAction(caption);
        action->setObjectName(name);
        return action;
    };
    menuHidenShow = item("menuHidenShow", "Скрыть/Отобразить индикатор");
    menuStyle = item("menuStyle", "Изменить текущий стиль");
    menuTranparent = item("menuTranparent", "Изменить прозрачность");
    Image1->SetPopupMenu(PopupMenuLR);
    Image1->AutoPopup = false;
}

void TUserApp01Form::ConnectHandlers() {
    Image1->OnMouseDown = [this](TMouseButton button, TShiftState shift, int x, int y) {
        Image1MouseDown(button, shift, x, y);
    };
    // Only a choice of the user's counts as a click: setting the index from the program
    // raises none.
    connect(cbboxSelectSensor, &QComboBox::activated, this, [this] { cbboxSelectSensorClick(); });
    // The radio group reports changes of its index only.
    connect(OscilographItems, &QButtonGroup::idToggled, this, [this](int, bool checked) {
        if (checked)
            rdgrpOscilographClick();
    });
    connect(menuHidenShow, &QAction::triggered, this, [this] { menuHidenShowClick(); });
    connect(menuStyle, &QAction::triggered, this, [this] { menuStyleClick(); });
    connect(menuTranparent, &QAction::triggered, this, [this] { menuTranparentClick(); });
    connect(spbuttAplyAmp, &QToolButton::clicked, this, [this] { spbuttAplyAmpClick(); });
    connect(spbuttOptimalScale, &QToolButton::clicked, this, [this] { spbuttOptimalScaleClick(); });
    connect(spbuttClearHistory, &QToolButton::clicked, this, [this] { spbuttClearHistoryClick(); });
}

int TUserApp01Form::OscilographIndex() const {
    return OscilographItems->checkedId();
}

void TUserApp01Form::SetOscilographIndex(int index) {
    if (QAbstractButton* item = OscilographItems->button(index))
        item->setChecked(true);
}

void TUserApp01Form::FormCreate() {
    // The picture beside the program, or the installed one. Without it the loader has told
    // the user, naming the place beside the program, and the gauges draw on an empty picture.
    PictureLoader = std::make_unique<TLoadSaveImage>(Messages);
    PictureLoader->LoadToImage(AircraftPicturePath(ProgramDir), Image1);

    cbboxSelectSensor->clear();
    for (std::int32_t i = 0; i < SensorCount; ++i) {
        cbboxSelectSensor->addItem(SensorTable[std::size_t(i)].Name);
        CreateGauge(i);
    }

    SelectedSensor = 0;
    cbboxSelectSensor->setCurrentIndex(0);
    OscRect = Rect(510, 115, 810, 315);
    SetupSpectrumPipeline();
}

void TUserApp01Form::CreateGauge(std::int32_t Index) {
    const TSensorConfig& row = SensorTable[std::size_t(Index)];
    TScopeEntry& entry = ScopeRegistry[std::size_t(Index)];
    if (row.Kind == 'L') {
        auto& line = entry.Owner.emplace<std::unique_ptr<TLineScope>>(
            std::make_unique<TLineScope>(Image1, Messages));
        SetupLineScope(line.get(), Index);
        line->SetVisible(true);
    } else if (row.Kind == 'R') {
        auto& ring = entry.Owner.emplace<std::unique_ptr<TRingScope>>(
            std::make_unique<TRingScope>(Image1, row.X, row.Y, RingGaugeSize));
        SetupRingScope(ring.get(), Index);
    }
}

void TUserApp01Form::SetupLineScope(TLineScope* Scope, std::int32_t Index) {
    if (!Scope || Index < 0 || Index >= SensorCount)
        return;
    const TSensorConfig& row = SensorTable[std::size_t(Index)];
    Scope->SetCaption(row.Name);
    Scope->SetUnits(row.Units);
    // The limits clear the zones, so the zones come after them.
    Scope->SetMinValue(row.MinValue);
    Scope->SetMaxValue(row.MaxValue);
    Scope->SetValue((Scope->MaxValue - Scope->MinValue) / 2 + Scope->MinValue);
    Scope->SetYellowZone(row.YellowZone);
    Scope->SetRedZone(row.RedZone);
    Scope->SetLeft(row.X);
    Scope->SetTop(row.Y);
    Scope->AverageCount = row.AverageCount;
    Scope->SetLength(LineGaugeLength);
    Scope->SetTransparent(false);
    Scope->SetStyle(row.Style);
}

void TUserApp01Form::SetupRingScope(TRingScope* Scope, std::int32_t Index) {
    if (!Scope || Index < 0 || Index >= SensorCount)
        return;
    const TSensorConfig& row = SensorTable[std::size_t(Index)];
    Scope->SetCaption(row.Name);
    Scope->SetUnits(row.Units);
    // The zones are accepted only below the maximum, so the maximum comes first.
    Scope->SetMaxValue(row.MaxValue);
    Scope->SetValue(0);
    Scope->SetYellowZone(row.YellowZone);
    Scope->SetRedZone(row.RedZone);
    Scope->AverageCount = row.AverageCount;
    Scope->SetTransparent(true);
}

void TUserApp01Form::FormDestroy() {
    // Each gauge puts the picture under it back as it goes.
    for (TScopeEntry& entry : ScopeRegistry)
        entry.Release();
    FloatingOsc.reset();
    PictureLoader.reset();
    ReleaseSpectrumPipeline();
}
