#pragma once
// The spectrum text file, version 1.01, below the scope: the lines it is made of, and reading
// and writing it whole. Windows-1251, every line ending in CR LF, numbers in the user's decimal
// separator. A header of "//" comment lines carries XB and XE; each data line holds the running
// index ("%3d"), the amplitude and the phase ("%e"), separated by the separator the caller
// gives (TAB from the scope's dialogs).
//
// Nothing here shows anything: a file that cannot be read or written is a failure whose reason
// is the text of the scope's error box.

#include "Result.h"
#include "SpectrScopes02.h"

#include <QChar>
#include <QString>
#include <QStringView>

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace spectr_file {

// NextToken on views: Rest is trimmed of characters up to code 32 first, then cut after the
// delimiter's first character; the whole of Rest when the delimiter is not in it.
QStringView CutToken(QStringView Delimiter, QStringView& Rest);

// A number the spectrum can hold: the text converts with the decimal separator given, and the
// value fits a 64-bit float, so that no infinity reaches the scales.
std::optional<double> ToDouble(QStringView Text, QChar Decimal);

enum class TLineKind { Blank, Comment, Data };
// Blank when nothing is left once trimmed; Comment when "//" stands in the first column of a
// line of at least two characters (an indented comment is a data line); Data otherwise.
TLineKind KindOf(QStringView Line);
// The key (second word) and the value (third word) of a comment line.
std::pair<QStringView, QStringView> KeyAndValue(QStringView Comment);

// What a file gave: its data lines up to the first bad one (at FailedAt, -1 for none) and the
// argument interval its comments set, starting from the one the reader was given. Of a
// repeated key the topmost value that converts wins; every comment counts, also below a data
// line that fails.
struct TSpectrumRead {
    std::vector<TSpectrItem> Items;
    std::int32_t FailedAt = -1;
    double XB = 0;
    double XE = 0;
};

// Reads the file whole, each line a view into its one text, so that a file of millions of
// short lines costs no more than its text. A file that cannot be read to its end (a device or
// a pipe is never taken), or is too large for the memory left, fails with "Ошибка при загрузке
// файла: ..." naming it.
TResult<TSpectrumRead> ReadSpectrumFile(const QString& FileName, QChar Separator, double XB,
                                        double XE);

// Writes the file of the spectrum, replacing a file there only once the new one is complete,
// so that a failed save leaves the former file as it was. A name that cannot be written, a full
// disk, or lines too long for the memory left fail with "Ошибка при сохранении файла: ..."
// naming it.
TStatus WriteSpectrumFile(const QString& FileName, const TArrSpectr& Spectrum, double XB, double XE,
                          QChar Separator);

} // namespace spectr_file
