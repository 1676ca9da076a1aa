// The spectrum text file: its lines, read and written whole.

#include "SpectrFileFormat.h"

#include "Cp1251.h"
#include "TextFormat.h"

#include <QDateTime>
#include <QFileInfo>
#include <QStringList>

#include <cmath>
#include <new>

namespace spectr_file {

namespace {

// A file that can be read to its end: not a device or a pipe, which may never end or never
// answer (an open dialog lets the user pick /dev/zero as well as a spectrum).
bool ReadableToTheEnd(const QString& name) {
    return QFileInfo(name).isFile();
}

// One data line, checked against its running index k; numbers with the decimal separator given.
std::optional<TSpectrItem> ParseDataLine(QStringView Line, QStringView Separator, QChar Decimal,
                                         std::int32_t k) {
    int errors = 0;
    QStringView rest = Line;
    std::int32_t index = 0;
    if (!TextToInt(CutToken(Separator, rest).toString(), index) || index != k)
        ++errors;
    TSpectrItem item;
    if (const std::optional<double> amp = ToDouble(CutToken(Separator, rest), Decimal))
        item.Amp = *amp;
    else
        ++errors;
    if (const std::optional<double> phase = ToDouble(CutToken(Separator, rest), Decimal))
        item.Phase = *phase;
    else
        ++errors;
    // Whatever follows a third separator is not read.
    if (errors > 0)
        return std::nullopt;
    return item;
}

// The lines of the file of a spectrum, from the header to "// КОНЕЦ".
QStringList SpectrumFileLines(const TArrSpectr& Spectrum, double XB, double XE, QChar Separator) {
    const QString comment = QStringLiteral("// ");
    QStringList lines;
    lines.reserve(Spectrum.Length() + 8);
    lines << QStringLiteral("// СПЕКТР Ver 1.01.")
          << QStringLiteral("// ФАЙЛ СОХРАНЕН : ") + DateTimeToStr(QDateTime::currentDateTime())
          << QStringLiteral("// XB ") + FloatToStr(XB) << QStringLiteral("// XE ") + FloatToStr(XE)
          << QStringLiteral("// Колонки :  Num,  Amp,  Phs(rad)") << comment;
    for (std::int32_t i = 0; i < Spectrum.Length(); ++i)
        lines << FormatInt(QStringLiteral("%3d"), i) + Separator + FloatToStrE(Spectrum[i].Amp) +
                     Separator + FloatToStrE(Spectrum[i].Phase);
    lines << comment << QStringLiteral("// КОНЕЦ");
    return lines;
}

// Walks the text's lines once. Of a repeated key the topmost value that converts wins, as if
// the comments were read from the bottom of the file upwards, each overwriting the one below.
void ReadSpectrumText(QStringView Text, QChar Separator, TSpectrumRead& Read) {
    bool xbFound = false;
    bool xeFound = false;
    const QString separator(Separator);
    const QChar decimal = DecimalSeparator();
    // A key's value is taken when it converts; until then a lower line may still give it.
    auto take = [decimal](QStringView value, double& field, bool& found) {
        if (const std::optional<double> v = ToDouble(value, decimal)) {
            field = *v;
            found = true;
        }
    };
    ForEachTextLine(Text, [&](QStringView line) {
        switch (KindOf(line)) {
        case TLineKind::Blank:
            break;
        case TLineKind::Comment: {
            const auto [key, value] = KeyAndValue(line);
            if (key == u"XB" && !xbFound)
                take(value, Read.XB, xbFound);
            else if (key == u"XE" && !xeFound)
                take(value, Read.XE, xeFound);
            break;
        }
        case TLineKind::Data: {
            if (Read.FailedAt >= 0)
                break;
            const auto k = std::int32_t(Read.Items.size());
            if (const std::optional<TSpectrItem> item = ParseDataLine(line, separator, decimal, k))
                Read.Items.push_back(*item);
            else
                Read.FailedAt = k;
            break;
        }
        }
    });
}

} // namespace

QStringView CutToken(QStringView Delimiter, QStringView& Rest) {
    Rest = TrimText(Rest);
    const qsizetype p = Delimiter.isEmpty() ? -1 : Rest.indexOf(Delimiter);
    if (p < 0)
        return std::exchange(Rest, QStringView());
    const QStringView token = Rest.left(p);
    Rest = Rest.mid(p + 1);
    return token;
}

std::optional<double> ToDouble(QStringView Text, QChar Decimal) {
    // The conversion itself refuses NaN, infinity and overflow of the extended value.
    Extended v = 0;
    if (!TextToFloat(Text.toString(), v, Decimal) || !std::isfinite(double(v)))
        return std::nullopt;
    return double(v);
}

TLineKind KindOf(QStringView Line) {
    const QStringView t = TrimText(Line);
    if (t.isEmpty())
        return TLineKind::Blank;
    if (t.size() < 2)
        return TLineKind::Data;
    // The slashes must stand in the first column: an indented comment is a data line.
    return Line.startsWith(u"//") ? TLineKind::Comment : TLineKind::Data;
}

std::pair<QStringView, QStringView> KeyAndValue(QStringView Comment) {
    QStringView rest = Comment;
    const QStringView blank = u" ";
    CutToken(blank, rest); // the slashes
    const QStringView key = CutToken(blank, rest);
    const QStringView value = CutToken(blank, rest);
    return {key, value};
}

TResult<TSpectrumRead> ReadSpectrumFile(const QString& FileName, QChar Separator, double XB,
                                        double XE) {
    const TStatus unreadable =
        TStatus::Failure(QStringLiteral("Ошибка при загрузке файла: \r\n") + FileName +
                         QStringLiteral("\r\nПроверьте права доступа ..."));
    // The spectrum read grows with the lines read: a huge file that fails at its first line
    // costs nothing. A file too large for the memory left is as unreadable as one that cannot
    // be opened.
    try {
        QString text;
        if (!ReadableToTheEnd(FileName) || !LoadTextCp1251(FileName, text))
            return unreadable;
        TSpectrumRead read;
        read.XB = XB;
        read.XE = XE;
        ReadSpectrumText(text, Separator, read);
        return read;
    } catch (const std::bad_alloc&) {
        return unreadable;
    }
}

TStatus WriteSpectrumFile(const QString& FileName, const TArrSpectr& Spectrum, double XB, double XE,
                          QChar Separator) {
    // The lines of a very long spectrum may not fit the memory left; that fails the save as a
    // full disk does.
    bool saved = false;
    try {
        saved = SaveLinesCp1251(FileName, SpectrumFileLines(Spectrum, XB, XE, Separator));
    } catch (const std::bad_alloc&) {
        saved = false;
    }
    if (!saved)
        return TStatus::Failure(QStringLiteral("Ошибка при сохранении файла: \r\n") + FileName);
    return TStatus::Success();
}

} // namespace spectr_file
