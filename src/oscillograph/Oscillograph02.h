#pragma once
// Oscillograph02: a strip chart of the newest samples with alarm colouring, fed through a
// bounded sample queue, and the recording of points into an oscillogram text file.

#include "Bitmap.h"
#include "Colors.h"
#include "ImageControl.h"
#include "Types.h"

#include <QChar>
#include <QLabel>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>

class QAction;
class QFrame;
class QMenu;
class TOscTitleLabel; // the title line with its recording mark (OscTitleLabel.h)

// A node of the sample queue.
class TItem1 {
public:
    std::unique_ptr<TItem1> Next; // the next newer node; none for the newest
    Extended Value = 0;
};

// First-in, first-out list of samples; Add keeps at most Capacity of the newest.
// Derives from the node type; the inherited Next and Value stay unused.
class TQueue1 : public TItem1 {
public:
    TQueue1();  // Create
    ~TQueue1(); // Free
    TQueue1(const TQueue1&) = delete;
    TQueue1& operator=(const TQueue1&) = delete;

    void Append(Extended Value);
    void RemoveHead();
    void Add(Extended Value);
    // 'H' puts the cursor on the oldest node, 'N' moves it one node newer.
    bool Seek(char Kind);
    Extended Current() const;
    void Clear();
    void SetCapacity(std::int32_t N);

    // Head owns the chain; Tail and Cursor only point into it.
    std::unique_ptr<TItem1> Head;
    TItem1* Tail = nullptr;
    TItem1* Cursor = nullptr;
    std::int32_t Count = 0;
    std::int32_t Capacity = 10;
};

class TOscillograph {
public:
    // Create: the panel goes onto Parent at Rect, grown to at least 250 x 120.
    TOscillograph(QWidget* Parent, const TRect& Rect);
    ~TOscillograph(); // Free
    TOscillograph(const TOscillograph&) = delete;
    TOscillograph& operator=(const TOscillograph&) = delete;

    void SetTitle(const QString& Text);
    void SetScaleMax(Extended V);
    void AddValue(Extended V);
    void Repaint();
    void ClearHistory();

    QString Title;
    TRect BoundsRect;
    std::unique_ptr<QFrame> Panel;
    std::unique_ptr<ImageControl> Image;
    std::unique_ptr<Bitmap> DrawBitmap;
    std::unique_ptr<QMenu> Menu;
    std::unique_ptr<TQueue1> Queue;
    std::unique_ptr<TOscTitleLabel> TitleLabel;
    std::unique_ptr<QLabel> ValueLabel;
    QString Units;
    Extended ScaleMax = 100;
    std::int32_t Capacity = 50;
    bool DigitalView = false;
    bool IncrementMode = false;
    Extended LastValue = 0;
    std::int32_t PointIndex = 0;
    Extended ScaleStep = ScaleMax / 5;
    std::int32_t GridStepX = Capacity / 5;
    TColor CurveColor = RGB(0, 255, 0);
    TColor BackColor = RGB(64, 64, 64);
    TColor GridColor = RGB(128, 128, 128);
    TColor TextColor = RGB(255, 255, 255);
    bool ZonesOn = true;
    // Extended factors: the widened doubles 0.7 and 0.9 would put the levels a hair off 70 and
    // 90, and a sample of exactly 90 would miss the red zone.
    Extended YellowLevel = ScaleMax * 0.7L;
    Extended RedLevel = ScaleMax * 0.9L;
    TColor YellowColor = RGB(255, 255, 0);
    TColor RedColor = RGB(255, 0, 0);
    bool Recording = false;
    std::int32_t RecordPoints = 200;
    std::int32_t RecordedCount = 0;
    std::unique_ptr<QStringList> RecordLines;

    // More horizontal grid lines than this on either side of zero are not drawn: a scale step
    // that small (or zero, negative, not a number) leaves only the zero line.
    static constexpr int MaxGridLinesPerSide = 1000;

private:
    void BuildMenu();
    void UpdateTitle();
    void ClearBitmap(TColor Color);
    void DrawGrid();
    int XOfPoint() const;
    int YOfValue(Extended V) const;
    TColor ColorFor(Extended V) const;
    void DrawBackground();
    void StartTrace(Extended V);
    void DrawTo(Extended V);
    void CopyToImage();
    void MenuClick(QAction* Item);
    void RecordPoint(Extended V);
    void AskRecordPoints();
    void SaveRecording(const QStringList& lines); // asks for the file, then writes them

    // Set to none by Qt if the parent control destroys the panel before we are freed.
    QPointer<QFrame> PanelAlive;

    // The cleared and gridded chart of the last trace, with everything the grid depends on:
    // redrawing it for every reading is most of a repaint's cost, so it is copied while the
    // scale, steps, colours and decimal separator stay the same.
    struct TGridKey {
        Extended ScaleMax = 0;
        Extended ScaleStep = 0;
        std::int32_t GridStepX = 0;
        TColor BackColor = 0;
        TColor GridColor = 0;
        TColor TextColor = 0;
        QChar Separator;
        bool operator==(const TGridKey&) const = default;
    };
    TGridKey CurrentGridKey() const;
    std::unique_ptr<Bitmap> GridCache;
    TGridKey GridCacheKey;
};
