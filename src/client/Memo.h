#pragma once
// The client's operations log: a read-only memo of text lines with both scroll bars.
//
// A reading replaces the whole log (its stamp, twelve values, the result and a rule), up to 50
// times a second. A text document would lay out and shape every line again and paint its whole
// view each time. This memo keeps a picture of its view and, when the log changes, redraws only
// the lines whose text changed. A line is laid out from its pairs of characters, whose glyphs
// and spacing Qt's own text layout has given once (a font's kerning works pair by pair); a text
// that pairs cannot lay out (a line break, right-to-left text, a glyph from another font) and a
// selected line are laid out by Qt's text layout itself. Qt draws the glyphs either way.
//
// The memo keeps a plain text view's geometry: a 4-pixel margin, lines as high as the text
// view makes them, whole-line vertical scrolling with the same ranges, and the same frame and
// scroll bars. It shows what a QPlainTextEdit with the same lines shows, pixel for pixel.

#include <QAbstractScrollArea>
#include <QImage>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

class QPainter;
class TMemoLayout;
struct TPlacedGlyph;

class TMemo : public QAbstractScrollArea {
public:
    explicit TMemo(QWidget* parent = nullptr);
    ~TMemo() override;
    TMemo(const TMemo&) = delete;
    TMemo& operator=(const TMemo&) = delete;

    // The lines, each of which ends with a line break; the newest line is kept in view.
    const QStringList& Lines() const { return Text; }
    void Clear();
    void Add(const QStringList& lines);
    // While an update is open, changes are shown once, when the last one closes.
    void BeginUpdate();
    void EndUpdate();

    // A selection between two places (line, column), as the mouse makes one.
    void Select(int anchorLine, int anchorColumn, int line, int column);
    void SelectAll();
    QString SelectedText() const;
    void CopySelection() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    // A text view's margin around its document.
    static constexpr int Margin = 4;
    // Rows that Qt lays out are kept as drawn, a few at a time.
    static constexpr std::size_t KeptRows = 4;

    struct TPlace {
        int Line = 0;
        int Column = 0;
        bool operator==(const TPlace&) const = default;
        bool operator<(const TPlace& o) const {
            return Line < o.Line || (Line == o.Line && Column < o.Column);
        }
    };
    // What one row of the picture shows, so that a row is drawn again only when it changes.
    struct TRow {
        QString Text;
        int SelectionStart = 0, SelectionEnd = 0; // columns, end past the line break at most
        int Top = 0, Height = 0;
        bool operator==(const TRow&) const = default;
    };

    void Changed();
    void AdjustScrollBars();
    void Refresh(); // brings the picture up to date and repaints the rows that changed
    void Invalidate();
    int FirstRowTop() const;
    int BlockCount() const { return int(Text.size()) + 1; } // the empty block behind the last
    int BlockHeight(int block) const;
    TRow RowFor(int line, int top) const;
    // A new picture when the view's size, its top or its horizontal scroll has changed, every
    // row then to be drawn again; true when so.
    bool StartPicture(const QSize& size, int top);
    std::vector<TRow> RowsInView(int first, int top, int height) const;
    // The glyphs from which the row can be put together from cells; none when it cannot.
    const std::vector<TPlacedGlyph>* CellGlyphs(const TRow& row, int line) const;
    // `ink`: the columns first..last where the row may differ from the background.
    bool DrawRowFromCells(const QRect& place, const TRow& row, int line, std::pair<int, int>& ink);
    struct TRowPixels;
    // Glyph i of the row whose top is `top`, at `at` (64ths of a pixel), the glyph before at
    // `previousAt`; false where its pixels cannot be known from the cells.
    bool PutGlyph(TRowPixels& pixels, int top, const std::vector<TPlacedGlyph>& placed, int i,
                  int at, int previousAt);
    void DrawRow(QPainter& painter, int top, const TRow& row);
    TPlace PlaceAt(const QPoint& point) const;

    QStringList Text;
    std::vector<qreal> Widths; // of each line, for the horizontal range
    std::vector<int> Heights;  // of each line: taller where a glyph comes from another font
    std::vector<bool> Paired;  // of each line: laid out from pairs, its glyphs in LineGlyphs
    std::vector<std::vector<TPlacedGlyph>> LineGlyphs; // kept beyond the lines, for reuse
    int UpdateDepth = 0;
    bool UpdatePending = false;

    std::unique_ptr<TMemoLayout> Layout;
    QImage Picture;                            // the view as drawn
    std::vector<TRow> Shown;                   // what the rows of the picture show, from the top
    std::vector<std::pair<int, int>> ShownInk; // where each may differ from the background
    struct TKeptRow {
        QString Text;
        QImage Pixels; // the whole row, as drawn at the present scroll
    };
    std::vector<TKeptRow> Kept; // the newest first
    int ShownTop = -1, ShownScroll = -1;
    std::vector<TPlacedGlyph> Placed;               // of the row being drawn
    std::vector<int> Reach, ReachBefore, LastCover; // of the row being drawn
    std::vector<QRgb> BlankLine;                    // a line of the picture's background

    TPlace Anchor, Cursor; // the selection lies between them
};
