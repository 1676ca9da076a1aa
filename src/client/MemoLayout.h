#pragma once
// How the memo's font sets its lines: a line is laid out from its pairs of characters, whose
// glyphs and spacing Qt's own text layout has given once, or, where pairs cannot lay it out,
// by Qt's text layout itself. Either way the result is what Qt's layout gives the whole line.

#include "GlyphCells.h"

#include <QFont>
#include <QGlyphRun>
#include <QHash>
#include <QRawFont>
#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

class QTextLayout;

// Which letters a text sets: pairs of characters lay it out as its whole line would only when
// one script (or none, for digits and signs) runs through it.
enum class TScript : std::uint8_t { None, Latin, Cyrillic, Other };

// A glyph of a line and where along the line its origin lies (in 64ths of a pixel, as Qt
// places glyphs).
struct TPlacedGlyph {
    quint32 Glyph = 0;
    qreal X = 0;
};

// How the memo's font sets its lines, as Qt's text layout sets them.
class TMemoLayout {
public:
    explicit TMemoLayout(const QFont& font);

    int LineHeight = 0;
    qreal Ascent = 0;

    // One line laid out by Qt, as a text view lays out a block.
    void LayOut(QTextLayout& layout, const QString& text) const;
    // The glyphs and their places along the line for the text, from its pairs of characters;
    // false when pairs cannot lay it out.
    bool FromPairs(const QString& text, std::vector<TPlacedGlyph>* glyphs, qreal& width);
    // The same glyphs as Qt's glyph run, for Qt to draw.
    QGlyphRun Run(const std::vector<TPlacedGlyph>& glyphs) const;
    // The width a text view gives the line (its last glyph's overhang included) and its height;
    // true, with its glyphs, when pairs lay it out.
    bool Measure(const QString& text, qreal& width, int& height, std::vector<TPlacedGlyph>& glyphs);
    // What Qt draws for the font's glyphs, to put lines together from.
    std::unique_ptr<TGlyphCells> Cells;

private:
    struct TChar {
        enum class TState : std::uint8_t { Unknown, Plain, Other } State = TState::Unknown;
        quint32 Glyph = 0;
        qreal Advance = 0;
        qreal Overhang = 0; // beyond the advance, when the glyph ends a line
    };
    TChar& Character(QChar c);
    qreal PairAdvance(TScript script, QChar a, QChar b);

    QFont Font;
    QRawFont Raw;
    std::vector<TChar> Basic; // U+0000..U+04FF, the characters a log holds
    QHash<char16_t, TChar> Others;
    QHash<quint64, qreal> Pairs; // NoPair when the pair sets otherwise
    // The pairs of printable ASCII characters for each script, looked up without hashing:
    // digits, signs and separators make most of a log. Unknown pairs are infinite. Advances
    // are 64ths of a pixel, which a float holds exactly, in half the room.
    static constexpr int AsciiFirst = 0x20, AsciiCount = 0x5f;
    std::vector<float> AsciiPairs;
    struct TSize {
        qreal Width = 0;
        int Height = 0;
    };
    QHash<QString, TSize> Sizes; // of texts that Qt lays out, which come again and again
};
