#include "StatusPanel.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPaintEvent>
#include <QPainter>
#include <QStaticText>

#include <algorithm>
#include <cstring>

namespace {

// One reading shows four texts; a few more cover the session's other messages.
constexpr std::size_t RecentTexts = 8;

// The columns from the left of a picture beyond which every pixel is the face's.
int InkColumns(const QImage& picture, QRgb face) {
    int ink = 0;
    for (int y = 0; y < picture.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
        int end = picture.width();
        while (end > ink && row[end - 1] == face)
            --end;
        ink = end;
    }
    return ink;
}

// The smallest rectangle that holds every pixel in which two pictures of one size differ,
// when neither has ink beyond the first `columns`.
QRect DifferingPixels(const QImage& a, const QImage& b, int columns) {
    const auto rowBytes = std::size_t(columns) * sizeof(QRgb);
    int left = columns, right = -1, top = -1, bottom = -1;
    for (int y = 0; y < a.height() && columns > 0; ++y) {
        const auto* pa = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const auto* pb = reinterpret_cast<const QRgb*>(b.constScanLine(y));
        if (std::memcmp(pa, pb, rowBytes) == 0)
            continue;
        int first = 0;
        while (pa[first] == pb[first])
            ++first;
        int end = columns; // past the last differing pixel
        while (pa[end - 1] == pb[end - 1])
            --end;
        left = std::min(left, first);
        right = std::max(right, end - 1);
        if (top < 0)
            top = y;
        bottom = y;
    }
    return top < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}

} // namespace

TStatusBarPanel::TStatusBarPanel(QWidget* parent) : QLabel(parent) {
    setTextFormat(Qt::PlainText); // texts from the connection are shown as they are
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    setLineWidth(1);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TStatusBarPanel::setText(const QString& text) {
    const QString before = QLabel::text();
    if (text == before)
        return;
    const QRect contents = contentsRect();
    if (!isVisible() || !updatesEnabled() || contents.isEmpty() || !DrawsAsPlainLine(before) ||
        !DrawsAsPlainLine(text)) {
        QLabel::setText(text);
        Changed = QRect(QPoint(0, 0), contents.size());
        return;
    }
    const TPicture shown = Picture(before); // shares the pixels; the next call may move them
    const TPicture& next = Picture(text);
    const QRect differing =
        DifferingPixels(shown.Pixels, next.Pixels, std::max(shown.Ink, next.Ink));
    // QLabel marks its whole contents for painting again; only what differs needs it. The
    // panel has no children, so holding back its updates affects nothing else.
    setAttribute(Qt::WA_UpdatesDisabled, true);
    QLabel::setText(text);
    setAttribute(Qt::WA_UpdatesDisabled, false);
    if (differing.isEmpty())
        return;
    Changed |= differing;
    update(differing.translated(contents.topLeft()));
}

void TStatusBarPanel::RepaintText() {
    if (!Changed.isEmpty())
        repaint(Changed.translated(contentsRect().topLeft()));
    Changed = QRect();
}

// Pictures made for another font, colour or size would show the old look.
void TStatusBarPanel::changeEvent(QEvent* event) {
    if (event->type() == QEvent::FontChange || event->type() == QEvent::PaletteChange ||
        event->type() == QEvent::EnabledChange)
        Recent.clear();
    QLabel::changeEvent(event);
}

void TStatusBarPanel::resizeEvent(QResizeEvent* event) {
    Recent.clear();
    QLabel::resizeEvent(event);
}

// The case the panel draws itself: one line of text in the label's standard place. Any other
// case (a line break, a right-to-left text, a greyed panel) is the label's own.
bool TStatusBarPanel::DrawsAsPlainLine() const {
    return DrawsAsPlainLine(text());
}

bool TStatusBarPanel::DrawsAsPlainLine(const QString& t) const {
    return isEnabled() && layoutDirection() == Qt::LeftToRight && margin() == 0 && indent() < 0 &&
           alignment() == (Qt::AlignLeft | Qt::AlignVCenter) && !t.contains(QLatin1Char('\n')) &&
           !t.contains(QChar::LineSeparator) && !t.isRightToLeft();
}

const TStatusBarPanel::TPicture& TStatusBarPanel::Picture(const QString& text) {
    for (std::size_t i = 0; i < Recent.size(); ++i) {
        if (Recent[i].Text == text) {
            if (i > 0)
                std::rotate(Recent.begin(), Recent.begin() + std::ptrdiff_t(i),
                            Recent.begin() + std::ptrdiff_t(i) + 1);
            return Recent.front();
        }
    }
    const QRect contents = contentsRect();
    QImage pixels(contents.size(), QImage::Format_ARGB32_Premultiplied);
    const QColor face = palette().color(backgroundRole());
    pixels.fill(face);
    if (!text.isEmpty()) {
        // Where a framed label puts a left-aligned line: half an "x" in from the frame,
        // centred on the contents, and clipped to them.
        QRect place(QPoint(0, 0), contents.size());
        place.setLeft(fontMetrics().horizontalAdvance(QLatin1Char('x')) / 2);
        QStaticText layout(text);
        layout.setTextFormat(Qt::PlainText);
        layout.prepare(QTransform(), font());
        QPainter painter(&pixels);
        painter.setClipRect(place);
        painter.setPen(palette().color(foregroundRole()));
        painter.setFont(font());
        const qreal lineHeight = QFontMetricsF(font()).height();
        painter.drawStaticText(QPointF(place.x(), (place.height() - lineHeight) / 2), layout);
    }
    if (Recent.size() == RecentTexts)
        Recent.pop_back();
    const int ink = InkColumns(pixels, qPremultiply(face.rgba()));
    Recent.insert(Recent.begin(), {text, pixels, ink});
    return Recent.front();
}

void TStatusBarPanel::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    if (!DrawsAsPlainLine()) {
        // Nothing beneath the panel paints, so its face comes first.
        painter.fillRect(rect(), palette().color(backgroundRole()));
        painter.end();
        QLabel::paintEvent(event);
        return;
    }
    const QRect contents = contentsRect();
    if (!contents.contains(event->rect()))
        drawFrame(&painter);
    const QRect part = event->rect() & contents;
    painter.drawImage(part, Picture(text()).Pixels, part.translated(-contents.topLeft()));
    if (part.contains(Changed.translated(contents.topLeft())))
        Changed = QRect();
}
