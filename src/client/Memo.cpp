#include "Memo.h"

#include "MemoLayout.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QScrollBar>
#include <QTextLayout>

#include <algorithm>

TMemo::TMemo(QWidget* parent) : QAbstractScrollArea(parent) {
    viewport()->setBackgroundRole(QPalette::Base);
    viewport()->setAutoFillBackground(false);
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent); // the picture covers every pixel
    viewport()->setCursor(Qt::IBeamCursor);
    setFocusPolicy(Qt::StrongFocus);
    verticalScrollBar()->setSingleStep(1);
    horizontalScrollBar()->setSingleStep(20);
    Layout = std::make_unique<TMemoLayout>(font());
    AdjustScrollBars();
}

TMemo::~TMemo() = default;

void TMemo::Clear() {
    Text.clear();
    Widths.clear();
    Heights.clear();
    Paired.clear(); // the lines' glyph lists stay, to be filled again without allocating
    Anchor = Cursor = {};
    Changed();
}

void TMemo::Add(const QStringList& lines) {
    for (const QString& line : lines) {
        qreal width = 0;
        int height = 0;
        const std::size_t at = Paired.size();
        if (LineGlyphs.size() <= at)
            LineGlyphs.resize(at + 1);
        Paired.push_back(Layout->Measure(line, width, height, LineGlyphs[at]));
        Text.append(line);
        Widths.push_back(width);
        Heights.push_back(height);
    }
    Changed();
}

void TMemo::BeginUpdate() {
    ++UpdateDepth;
}

void TMemo::EndUpdate() {
    if (UpdateDepth > 0 && --UpdateDepth == 0 && UpdatePending) {
        UpdatePending = false;
        Changed();
    }
}

// The newest line comes into view, as a log's should.
void TMemo::Changed() {
    if (UpdateDepth > 0) {
        UpdatePending = true;
        return;
    }
    AdjustScrollBars();
    QScrollBar* bar = verticalScrollBar();
    bar->setValue(bar->maximum());
    Refresh();
}

// The ranges a plain text view gives its scroll bars: whole lines vertically, as many lines
// as fit from the end; pixels horizontally, the widest line and the margins.
void TMemo::AdjustScrollBars() {
    const QSize view = viewport()->size();
    const qreal visible = view.height() - Margin - 1;
    qreal y = 0;
    int fromBottom = 0;
    for (int block = BlockCount() - 1; block >= 0; --block) {
        y += BlockHeight(block) + (block == BlockCount() - 1 ? Margin : 0) +
             (block == 0 ? Margin : 0);
        if (y > visible)
            break;
        ++fromBottom;
    }
    QScrollBar* v = verticalScrollBar();
    v->setRange(0, std::max(0, BlockCount() - fromBottom));
    v->setPageStep(fromBottom);
    qreal widest = 0;
    for (const qreal w : Widths)
        widest = std::max(widest, w);
    QScrollBar* h = horizontalScrollBar();
    h->setRange(0, std::max(0, int(widest + 2 * Margin) - view.width()));
    h->setPageStep(view.width());
}

// Scrolled to its first line, the view shows the margin above it.
int TMemo::FirstRowTop() const {
    return verticalScrollBar()->value() == 0 ? Margin : 0;
}

int TMemo::BlockHeight(int block) const {
    return block < Text.size() ? Heights[std::size_t(block)] : Layout->LineHeight;
}

TMemo::TRow TMemo::RowFor(int line, int top) const {
    TRow row;
    row.Top = top;
    row.Height = BlockHeight(line);
    if (line < Text.size())
        row.Text = Text[line];
    TPlace from = std::min(Anchor, Cursor), to = std::max(Anchor, Cursor);
    if (from.Line <= line && line <= to.Line && from != to) {
        row.SelectionStart = from.Line == line ? from.Column : 0;
        row.SelectionEnd = to.Line == line ? to.Column : int(row.Text.size()) + 1;
    }
    return row;
}

void TMemo::Invalidate() {
    Shown.clear();
    Kept.clear();
    ShownTop = ShownScroll = -1;
    Refresh();
}

void TMemo::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    AdjustScrollBars();
    Invalidate();
}

void TMemo::showEvent(QShowEvent* event) {
    QAbstractScrollArea::showEvent(event);
    AdjustScrollBars();
    Invalidate();
}

void TMemo::changeEvent(QEvent* event) {
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        Layout = std::make_unique<TMemoLayout>(font());
        for (qsizetype i = 0; i < Text.size(); ++i) {
            const auto at = std::size_t(i);
            Paired[at] = Layout->Measure(Text[i], Widths[at], Heights[at], LineGlyphs[at]);
        }
        AdjustScrollBars();
    }
    if (event->type() == QEvent::FontChange || event->type() == QEvent::PaletteChange ||
        event->type() == QEvent::StyleChange)
        Invalidate();
}

void TMemo::focusInEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusInEvent(event);
    if (Anchor != Cursor)
        Invalidate(); // the selection takes the active window's colours
}

void TMemo::focusOutEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusOutEvent(event);
    if (Anchor != Cursor)
        Invalidate();
}

void TMemo::scrollContentsBy(int, int) {
    Refresh();
}

TMemo::TPlace TMemo::PlaceAt(const QPoint& point) const {
    if (Text.isEmpty())
        return {};
    int line = verticalScrollBar()->value();
    for (int y = FirstRowTop() + BlockHeight(line); y <= point.y() && line + 1 < Text.size();
         y += BlockHeight(line))
        ++line;
    line = std::min(line, int(Text.size()) - 1);
    QTextLayout layout;
    Layout->LayOut(layout, Text[line]);
    const qreal x = point.x() - (Margin - horizontalScrollBar()->value());
    return {line, layout.lineAt(0).xToCursor(x)};
}

void TMemo::Select(int anchorLine, int anchorColumn, int line, int column) {
    auto clampPlace = [this](int l, int c) {
        if (Text.isEmpty())
            return TPlace{};
        l = std::clamp(l, 0, int(Text.size()) - 1);
        return TPlace{l, std::clamp(c, 0, int(Text[l].size()))};
    };
    Anchor = clampPlace(anchorLine, anchorColumn);
    Cursor = clampPlace(line, column);
    Refresh();
}

void TMemo::SelectAll() {
    if (Text.isEmpty())
        return;
    Select(0, 0, int(Text.size()) - 1, int(Text.last().size()));
}

QString TMemo::SelectedText() const {
    const TPlace from = std::min(Anchor, Cursor), to = std::max(Anchor, Cursor);
    if (from == to || Text.isEmpty())
        return {};
    QStringList parts;
    for (int line = from.Line; line <= to.Line; ++line) {
        const QString& text = Text[line];
        const int start = line == from.Line ? from.Column : 0;
        const int end = line == to.Line ? to.Column : int(text.size());
        parts << text.mid(start, end - start);
    }
    return parts.join(QLatin1Char('\n'));
}

void TMemo::CopySelection() const {
    const QString text = SelectedText();
    if (!text.isEmpty())
        QApplication::clipboard()->setText(text);
}

void TMemo::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QAbstractScrollArea::mousePressEvent(event);
        return;
    }
    const TPlace at = PlaceAt(event->position().toPoint());
    const TPlace anchor = event->modifiers() & Qt::ShiftModifier ? Anchor : at;
    Select(anchor.Line, anchor.Column, at.Line, at.Column);
}

void TMemo::mouseMoveEvent(QMouseEvent* event) {
    if (!(event->buttons() & Qt::LeftButton))
        return;
    const TPlace at = PlaceAt(event->position().toPoint());
    Select(Anchor.Line, Anchor.Column, at.Line, at.Column);
}

void TMemo::keyPressEvent(QKeyEvent* event) {
    if (event == QKeySequence::Copy) {
        CopySelection();
        return;
    }
    if (event == QKeySequence::SelectAll) {
        SelectAll();
        return;
    }
    QAbstractScrollArea::keyPressEvent(event);
}

// The commands a read-only text view offers, in the words Qt's translations give them.
void TMemo::contextMenuEvent(QContextMenuEvent* event) {
    QMenu menu(this);
    QAction* copy = menu.addAction(QCoreApplication::translate("QWidgetTextControl", "&Copy"), this,
                                   [this] { CopySelection(); });
    copy->setShortcut(QKeySequence::Copy);
    copy->setEnabled(Anchor != Cursor);
    menu.addSeparator();
    QAction* all = menu.addAction(QCoreApplication::translate("QWidgetTextControl", "Select All"),
                                  this, [this] { SelectAll(); });
    all->setShortcut(QKeySequence::SelectAll);
    all->setEnabled(!Text.isEmpty());
    menu.exec(event->globalPos());
}
