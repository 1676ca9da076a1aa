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

class Dialogs;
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

// How Seek moves the cursor: onto the oldest node, or one node newer. The values are the
// letters the queue has always been driven with; any other value moves nothing.
enum class TSeekMode : char { Head = 'H', Next = 'N' };

// First-in, first-out list of samples; Add keeps at most Capacity of the newest.
// Derives from the node type; the inherited Next and Value stay unused.
//
// The list is kept by hand rather than in a standard container because its count is
// bookkeeping of its own: RemoveHead reports a count that has gone out of step with the nodes
// ("Авария Queue", through the dialogs the owner gives), and finishes the removal all the same.
// The fields are the queue's state and its invariants: Count is the number of nodes reachable
// from Head, Tail.Next is none, and an empty queue has no Head, Tail or Cursor.
class TQueue1 : public TItem1 {
public:
    // Create. Messages must outlive the queue.
    explicit TQueue1(Dialogs& Messages);
    ~TQueue1(); // Free
    TQueue1(const TQueue1&) = delete;
    TQueue1& operator=(const TQueue1&) = delete;

    void Append(Extended Value);
    void RemoveHead();
    void Add(Extended Value);
    // Head puts the cursor on the oldest node, Next moves it one node newer; false when there
    // is no node there, and for any other mode, which leaves the cursor where it was.
    bool Seek(TSeekMode Kind);
    // The same with the mode's letter, 'H' or 'N'.
    bool Seek(char Kind) { return Seek(static_cast<TSeekMode>(Kind)); }
    Extended Current() const;
    void Clear();
    void SetCapacity(std::int32_t N);

    // Head owns the chain; Tail and Cursor only point into it.
    std::unique_ptr<TItem1> Head;
    TItem1* Tail = nullptr;
    TItem1* Cursor = nullptr;
    std::int32_t Count = 0;
    std::int32_t Capacity = 10;

private:
    Dialogs& Messages;
};

class TOscillograph {
public:
    // Create: the panel goes onto Parent at Rect, grown to at least 250 x 120. The recording's
    // dialogs and boxes, and the queue's, go to Messages, which must outlive the oscillograph.
    TOscillograph(QWidget* Parent, const TRect& Rect, Dialogs& Messages);
    ~TOscillograph(); // Free
    TOscillograph(const TOscillograph&) = delete;
    TOscillograph& operator=(const TOscillograph&) = delete;

    void SetTitle(const QString& Text);
    void SetScaleMax(Extended V);
    void AddValue(Extended V);
    void Repaint();
    void ClearHistory();

    // The owner writes Units, ScaleStep and the two levels and reads ScaleMax and the levels;
    // the title, the controls, the queue, the last sample drawn, the switches of the menu, the
    // grid step, the colours and the points per recording are the chart's settings and state
    // as it shows them.
    QString Title;
    TRect BoundsRect;
    std::unique_ptr<QFrame> Panel;
    std::unique_ptr<ImageControl> Image;
    std::unique_ptr<QMenu> Menu;
    std::unique_ptr<TQueue1> Queue;
    std::unique_ptr<QLabel> ValueLabel;
    QString Units;
    Extended ScaleMax = 100;
    bool DigitalView = false;
    bool IncrementMode = false;
    Extended LastValue = 0;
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
    std::int32_t RecordPoints = 200;

    // More horizontal grid lines than this on either side of zero are not drawn: a scale step
    // that small (or zero, negative, not a number) leaves only the zero line.
    static constexpr int MaxGridLinesPerSide = 1000;

    // What the chart keeps for itself, for readers that look inside: the bitmap where the chart
    // is drawn, the title line, the number of samples shown, the index of the next point of the
    // trace, and the recording (started and not yet finished, the points so far and their
    // lines).
    const Bitmap* GetDrawBitmap() const { return DrawBitmap.get(); }
    TOscTitleLabel* GetTitleLabel() const { return TitleLabel.get(); }
    std::int32_t GetCapacity() const { return Capacity; }
    std::int32_t GetPointIndex() const { return PointIndex; }
    bool GetRecording() const { return Recording; }
    std::int32_t GetRecordedCount() const { return RecordedCount; }
    const QStringList* GetRecordLines() const { return RecordLines.get(); }

private:
    static constexpr std::int32_t Capacity = 50;
    Dialogs& Messages;
    std::unique_ptr<Bitmap> DrawBitmap;
    std::unique_ptr<TOscTitleLabel> TitleLabel;
    std::int32_t PointIndex = 0;
    bool Recording = false;
    std::int32_t RecordedCount = 0;
    std::unique_ptr<QStringList> RecordLines;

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
