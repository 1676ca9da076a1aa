#pragma once
// A panel of the client window's status bar: a sunken label whose texts are drawn once.
//
// The request cycle shows the same few texts on every reading (what it is waiting for, then
// the result), and it paints the panel at once when a wait for the server lasts. A plain label
// would shape its text again, draw its frame again and have the bar and the panel beneath it
// paint their part first, at every paint. This panel keeps a picture of each of its last few texts,
// paints every one of its pixels itself (so nothing beneath it is painted) and leaves its frame
// alone when only the text changes. A new text repaints only the pixels in which its picture
// differs from the text before: less to paint, and less to send to the display server, whose round
// trip dominates a repaint. What it shows is what a QLabel with the same settings shows on the
// window's face, pixel for pixel.

#include <QImage>
#include <QLabel>

#include <vector>

class TStatusBarPanel : public QLabel {
public:
    explicit TStatusBarPanel(QWidget* parent = nullptr);

    // Shows a new text; the pixels that change are painted on the next paint. (A text set
    // through QLabel itself is shown too, its whole contents painted again.)
    void setText(const QString& text);
    // Repaints at once what has changed since the last repaint, not the frame.
    void RepaintText();

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    bool DrawsAsPlainLine() const;
    bool DrawsAsPlainLine(const QString& text) const;
    struct TPicture {
        QString Text;
        QImage Pixels; // the contents, face and text
        int Ink = 0;   // the columns from the left beyond which only the face shows
    };
    const TPicture& Picture(const QString& text);
    std::vector<TPicture> Recent; // the newest first
    QRect Changed; // in the contents' coordinates: what differs from what was last repainted
};
