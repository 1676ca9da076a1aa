#include "MemoLayout.h"

#include <QTextLayout>

#include <cmath>
#include <limits>

namespace {

constexpr qreal NoPair = std::numeric_limits<qreal>::quiet_NaN();

TScript ScriptOf(QChar c) {
    switch (c.script()) {
    case QChar::Script_Common:
        return TScript::None;
    case QChar::Script_Latin:
        return TScript::Latin;
    case QChar::Script_Cyrillic:
        return TScript::Cyrillic;
    default:
        return TScript::Other;
    }
}

// A character that Qt sets as one glyph with no effect on the direction or on its neighbours
// beyond their spacing.
bool PlainCharacter(QChar c) {
    if (c.unicode() < 0x20 || c.isSurrogate() || c.isMark() || c == QChar::LineSeparator ||
        c == QChar::ParagraphSeparator || c.category() == QChar::Other_Format)
        return false;
    switch (c.direction()) {
    case QChar::DirL:
    case QChar::DirEN:
    case QChar::DirES:
    case QChar::DirET:
    case QChar::DirCS:
    case QChar::DirWS:
    case QChar::DirON:
        return ScriptOf(c) != TScript::Other;
    default:
        return false;
    }
}

} // namespace

TMemoLayout::TMemoLayout(const QFont& font) : Font(font), Raw(QRawFont::fromFont(font)) {
    Basic.resize(0x500);
    AsciiPairs.assign(std::size_t(3) * AsciiCount * AsciiCount,
                      std::numeric_limits<float>::infinity());
    QTextLayout probe;
    LayOut(probe, QStringLiteral("x"));
    const QTextLine line = probe.lineAt(0);
    LineHeight = int(std::ceil(line.height()));
    Ascent = line.ascent();
    Cells = std::make_unique<TGlyphCells>(Raw, Ascent);
}

void TMemoLayout::LayOut(QTextLayout& layout, const QString& text) const {
    layout.setText(text);
    layout.setFont(Font);
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    if (line.isValid()) {
        line.setLeadingIncluded(true);
        line.setLineWidth(1e9);
        line.setPosition(QPointF(0, 0));
    }
    layout.endLayout();
}

TMemoLayout::TChar& TMemoLayout::Character(QChar c) {
    TChar& info = c.unicode() < Basic.size() ? Basic[c.unicode()] : Others[c.unicode()];
    if (info.State != TChar::TState::Unknown)
        return info;
    info.State = TChar::TState::Other;
    if (!PlainCharacter(c))
        return info;
    QTextLayout layout;
    LayOut(layout, QString(c));
    const QList<QGlyphRun> runs = layout.glyphRuns();
    // One glyph of the memo's own font: a glyph from a fallback font is Qt's to place.
    if (runs.size() != 1 || runs[0].glyphIndexes().size() != 1 ||
        runs[0].rawFont().familyName() != Raw.familyName() ||
        runs[0].rawFont().pixelSize() != Raw.pixelSize() || runs[0].positions()[0].x() != 0)
        return info;
    info.Glyph = runs[0].glyphIndexes()[0];
    info.Advance = layout.lineAt(0).horizontalAdvance();
    info.Overhang = layout.lineAt(0).naturalTextWidth() - info.Advance;
    info.State = TChar::TState::Plain;
    return info;
}

// The distance from a's glyph to b's, as a line of the given script sets them; NoPair when
// the pair is set as anything but these two glyphs side by side (a ligature, a substitution).
qreal TMemoLayout::PairAdvance(TScript script, QChar a, QChar b) {
    const unsigned ia = a.unicode() - AsciiFirst, ib = b.unicode() - AsciiFirst;
    float* dense = nullptr;
    if (ia < AsciiCount && ib < AsciiCount) {
        dense = &AsciiPairs[(std::size_t(script) * AsciiCount + ia) * AsciiCount + ib];
        if (!std::isinf(*dense))
            return qreal(*dense);
    }
    const quint64 key = (quint64(script) << 32) | (quint64(a.unicode()) << 16) | b.unicode();
    const auto known = Pairs.constFind(key);
    if (known != Pairs.constEnd())
        return *known;
    // A letter of the line's script before the pair gives its digits and signs that script,
    // as they have it inside the line.
    QString text;
    if (script == TScript::Latin)
        text += QLatin1Char('n');
    else if (script == TScript::Cyrillic)
        text += QChar(0x043F);
    const int at = int(text.size());
    text += a;
    text += b;
    QTextLayout layout;
    LayOut(layout, text);
    qreal advance = NoPair;
    const QList<QGlyphRun> runs = layout.glyphRuns();
    if (runs.size() == 1) {
        const QList<quint32> glyphs = runs[0].glyphIndexes();
        const QList<QPointF> places = runs[0].positions();
        if (glyphs.size() == at + 2 && glyphs[at] == Character(a).Glyph &&
            glyphs[at + 1] == Character(b).Glyph)
            advance = places[at + 1].x() - places[at].x();
    }
    Pairs.insert(key, advance);
    if (dense && (std::isnan(advance) || qreal(float(advance)) == advance))
        *dense = float(advance);
    return advance;
}

bool TMemoLayout::FromPairs(const QString& text, std::vector<TPlacedGlyph>* glyphs, qreal& width) {
    TScript script = TScript::None;
    for (const QChar c : text) {
        const TScript s = ScriptOf(c);
        if (s == TScript::None)
            continue;
        if (script != TScript::None && s != script)
            return false;
        script = s;
    }
    if (glyphs)
        glyphs->clear();
    qreal x = 0;
    width = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const TChar& info = Character(text[i]);
        if (info.State != TChar::TState::Plain)
            return false;
        if (glyphs)
            glyphs->push_back({info.Glyph, x});
        if (i + 1 < text.size()) {
            const qreal advance = PairAdvance(script, text[i], text[i + 1]);
            if (std::isnan(advance))
                return false;
            x += advance;
        } else {
            width = x + info.Advance + info.Overhang;
        }
    }
    return true;
}

QGlyphRun TMemoLayout::Run(const std::vector<TPlacedGlyph>& glyphs) const {
    QList<quint32> indexes;
    QList<QPointF> places;
    indexes.reserve(qsizetype(glyphs.size()));
    places.reserve(qsizetype(glyphs.size()));
    for (const TPlacedGlyph& g : glyphs) {
        indexes.append(g.Glyph);
        places.append(QPointF(g.X, Ascent));
    }
    QGlyphRun run;
    run.setRawFont(Raw);
    run.setGlyphIndexes(indexes);
    run.setPositions(places);
    return run;
}

bool TMemoLayout::Measure(const QString& text, qreal& width, int& height,
                          std::vector<TPlacedGlyph>& glyphs) {
    height = LineHeight;
    if (FromPairs(text, &glyphs, width))
        return true;
    glyphs.clear();
    const auto known = Sizes.constFind(text);
    if (known != Sizes.constEnd()) {
        width = known->Width;
        height = known->Height;
        return false;
    }
    QTextLayout layout;
    LayOut(layout, text);
    width = layout.maximumWidth();
    height = int(std::ceil(layout.lineAt(0).height()));
    if (Sizes.size() >= 256)
        Sizes.clear();
    Sizes.insert(text, {width, height});
    return false;
}
