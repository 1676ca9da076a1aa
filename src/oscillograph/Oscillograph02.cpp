// The oscillograph: construction, destruction, the value-to-pixel mapping and the drawing.

#include "Oscillograph02.h"

#include "Canvas.h"
#include "OscTitleLabel.h"
#include "TextFormat.h"

#include <QFrame>
#include <QMenu>

#include <algorithm>
#include <cmath>

namespace {

// Pixel coordinates handed to the canvas are kept within this range: a sample far beyond the
// scale still maps far outside the chart (so it is clipped as before) without overflowing int.
constexpr Extended CoordLimit = 30000;

int TruncToCoord(Extended v) {
    if (std::isnan(v))
        return 0;
    return int(std::clamp(v, -CoordLimit, CoordLimit)); // the int conversion drops the fraction
}

} // namespace

TOscillograph::TOscillograph(QWidget* Parent, const TRect& Rect, Dialogs& messages)
    : Messages(messages) {
    BoundsRect = Rect;
    if (BoundsRect.Left < 0)
        BoundsRect.Left = 0;
    if (BoundsRect.Top < 0)
        BoundsRect.Top = 0;
    if (BoundsRect.Right - BoundsRect.Left < 250)
        BoundsRect.Right = BoundsRect.Left + 250;
    if (BoundsRect.Bottom - BoundsRect.Top < 120)
        BoundsRect.Bottom = BoundsRect.Top + 120;

    Panel = std::make_unique<QFrame>(Parent);
    PanelAlive = Panel.get();
    Panel->hide();
    Panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
    // A panel is opaque in its parent's face colour: the floating one lies over the aircraft
    // picture, which must not show through around the chart.
    Panel->setAutoFillBackground(true);
    Panel->setGeometry(BoundsRect.Left, BoundsRect.Top, BoundsRect.Width(), BoundsRect.Height());
    const int pw = BoundsRect.Width();
    const int ph = BoundsRect.Height();

    Image = std::make_unique<ImageControl>(Panel.get());
    Image->setGeometry(2, 20, pw - 4, ph - 40);

    DrawBitmap = std::make_unique<Bitmap>();
    DrawBitmap->SetPixelFormat(TPixelFormat::pf24bit);
    // Both sides at once: an empty bitmap given only a height stays 0 x 0.
    DrawBitmap->SetSize(Image->width(), Image->height());

    ValueLabel = std::make_unique<QLabel>(Panel.get());
    ValueLabel->setGeometry(2, ph - 18, pw - 4, 16);
    ValueLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // It changes with every value: it paints its own face, so that the panel beneath it (its
    // face and its frame) is not painted with it.
    ValueLabel->setAutoFillBackground(true);

    TitleLabel = std::make_unique<TOscTitleLabel>(Panel.get());
    TitleLabel->setGeometry(2, 3, pw - 4, 16);
    TitleLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    Panel->show();

    BuildMenu();

    // The fields' defaults are their initialisers; the queue takes its capacity from them.
    Queue = std::make_unique<TQueue1>(Messages);
    Queue->SetCapacity(Capacity);
    ClearBitmap(BackColor);
    RecordLines = std::make_unique<QStringList>();
    UpdateTitle();
}

TOscillograph::~TOscillograph() {
    RecordLines.reset();
    Queue.reset();
    GridCache.reset();
    if (!PanelAlive) {
        // The parent control already destroyed the panel and, with it, every control on it.
        (void)Menu.release();
        (void)ValueLabel.release();
        (void)TitleLabel.release();
        (void)Image.release();
        (void)Panel.release();
        DrawBitmap.reset();
        return;
    }
    Image->SetPopupMenu(nullptr);
    Menu.reset();
    ValueLabel.reset();
    TitleLabel.reset();
    DrawBitmap.reset();
    Image.reset();
    Panel.reset();
}

void TOscillograph::SetTitle(const QString& Text) {
    Title = QStringLiteral("  ") + Text;
    TitleLabel->setText(Title);
    UpdateTitle();
}

void TOscillograph::SetScaleMax(Extended V) {
    // Anything not at least 1e-10 (zero, negatives, not a number) takes the floor, so the
    // mapping never divides by zero.
    ScaleMax = V >= 1e-10L ? V : 1e-10L;
    ScaleStep = ScaleMax / 5;
    ClearBitmap(BackColor);
}

void TOscillograph::AddValue(Extended V) {
    if (Queue)
        Queue->Add(V);
    if (ValueLabel) {
        if (IncrementMode)
            ValueLabel->setText(QStringLiteral(" Текущее приращение : ") +
                                Format(QStringLiteral("%6.3f"), V - LastValue) +
                                QStringLiteral(" ") + Units);
        else
            ValueLabel->setText(QStringLiteral(" Текущее значение : ") +
                                Format(QStringLiteral("%6.3f"), V) + QStringLiteral(" ") + Units);
    }
    RecordPoint(V);
}

void TOscillograph::Repaint() {
    if (!Queue)
        return;
    if (Queue->Seek(TSeekMode::Head)) {
        StartTrace(Queue->Current());
        while (Queue->Seek(TSeekMode::Next))
            DrawTo(Queue->Current());
    }
    CopyToImage();
}

void TOscillograph::ClearHistory() {
    Queue->Clear();
    Recording = false;
    RecordLines->clear();
    RecordedCount = 0;
    ValueLabel->setText(QString());
    UpdateTitle();
    ClearBitmap(BackColor);
    DrawGrid();
    CopyToImage();
}

int TOscillograph::XOfPoint() const {
    const Extended w = DrawBitmap->Width();
    const Extended c = Queue ? Queue->Capacity : Capacity;
    return 50 + TruncToCoord((w - 55) / c * PointIndex);
}

int TOscillograph::YOfValue(Extended V) const {
    const int h2 = DrawBitmap->Height() / 2;
    return h2 - TruncToCoord(V * (Extended(h2) / ScaleMax));
}

TColor TOscillograph::ColorFor(Extended V) const {
    if (!ZonesOn)
        return CurveColor;
    const Extended a = std::fabs(V);
    TColor color = CurveColor;
    if (a >= YellowLevel)
        color = YellowColor;
    if (a >= RedLevel)
        color = RedColor;
    return color;
}

void TOscillograph::ClearBitmap(TColor Color) {
    Canvas& canvas = DrawBitmap->GetCanvas();
    canvas.Brush.Color = Color;
    canvas.Brush.Style = TBrushStyle::bsSolid;
    canvas.FillRect(TRect{0, 0, DrawBitmap->Width(), DrawBitmap->Height()});
    PointIndex = 0;
}

void TOscillograph::DrawGrid() {
    Canvas& canvas = DrawBitmap->GetCanvas();
    const int w = DrawBitmap->Width();
    const int h = DrawBitmap->Height();
    canvas.Pen.Color = GridColor;
    canvas.Pen.Width = 1;
    canvas.Pen.Style = TPenStyle::psSolid;
    canvas.Font.Color = TextColor;
    canvas.Font.Name = QStringLiteral("Tahoma");
    canvas.Font.Size = 8;
    canvas.Font.PixelHeight = 0;
    const QString f = ::LabelFormat(ScaleMax);

    // A non-positive step written by an owner would never move d on; draw the first line only.
    const int stepX = GridStepX > 0 ? GridStepX : w + 1;
    for (int d = 0; d <= w; d += stepX) {
        canvas.MoveTo(50 + d, 0);
        canvas.LineTo(50 + d, h);
    }

    const int y0 = YOfValue(0);
    canvas.MoveTo(0, y0);
    canvas.LineTo(w - 5, y0);
    canvas.TextOut(4, y0 - 6, QStringLiteral("0"));

    // Owners write ScaleStep directly; a step that is not positive, or so small that the lines
    // would run into the thousands, leaves the chart with its zero line only.
    const Extended lines = ScaleMax / ScaleStep;
    if (!(ScaleStep > 0) || !(lines <= MaxGridLinesPerSide))
        return;

    Extended v = -ScaleStep;
    do {
        const int y = YOfValue(v);
        canvas.MoveTo(0, y);
        canvas.LineTo(w - 5, y);
        if (v > -ScaleMax)
            canvas.TextOut(4, y - 6, Format(f, v));
        v -= ScaleStep;
    } while (!(v < -ScaleMax));

    v = ScaleStep;
    do {
        const int y = YOfValue(v);
        canvas.MoveTo(0, y);
        canvas.LineTo(w - 5, y);
        if (v < ScaleMax)
            canvas.TextOut(4, y - 6, Format(f, v));
        v += ScaleStep;
    } while (!(v > ScaleMax));
}

TOscillograph::TGridKey TOscillograph::CurrentGridKey() const {
    return {ScaleMax, ScaleStep, GridStepX, BackColor, GridColor, TextColor, DecimalSeparator()};
}

// ClearBitmap(BackColor) followed by DrawGrid, taken from the cache when nothing it depends on
// has changed since it was drawn (a key holding a NaN never matches, so it is always redrawn).
void TOscillograph::DrawBackground() {
    const TGridKey key = CurrentGridKey();
    if (GridCache && key == GridCacheKey) {
        DrawBitmap->GetCanvas().Draw(0, 0, *GridCache);
        PointIndex = 0;
        return;
    }
    ClearBitmap(BackColor);
    DrawGrid();
    GridCache = std::make_unique<Bitmap>(*DrawBitmap);
    GridCacheKey = key;
}

void TOscillograph::StartTrace(Extended V) {
    DrawBackground();
    DrawBitmap->GetCanvas().MoveTo(XOfPoint(), YOfValue(V));
    LastValue = V;
    ++PointIndex;
}

void TOscillograph::DrawTo(Extended V) {
    Canvas& canvas = DrawBitmap->GetCanvas();
    canvas.Pen.Width = 1;
    canvas.Pen.Style = TPenStyle::psSolid;
    const int x = XOfPoint();
    if (DigitalView) {
        canvas.Pen.Color = ColorFor(LastValue);
        canvas.LineTo(x, YOfValue(LastValue));
    }
    canvas.Pen.Color = ColorFor(V);
    canvas.LineTo(x, YOfValue(V));
    LastValue = V;
    ++PointIndex;
}

void TOscillograph::CopyToImage() {
    if (!Image || !DrawBitmap)
        return;
    const TRect r{0, 0, Image->width(), Image->height()};
    Image->GetCanvas().CopyRect(r, DrawBitmap->GetCanvas(), r);
}
