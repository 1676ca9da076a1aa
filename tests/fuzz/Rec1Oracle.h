#pragma once
// The reading a REC1 block must decode to, worked out without the decoder: each field's
// bytes up to its first NUL and at most its own size, the stamp cut to 8 characters, a value
// field read as ReferenceNumber reads it with a point, 0 when it does not read.

#include "FuzzSupport.h"

#include "Cp1251.h"
#include "Reading.h"

#include <QByteArray>
#include <QString>

#include <cmath>

inline QByteArray Rec1FieldBytes(const QByteArray& block, int offset) {
    const QByteArray field = block.mid(offset, Rec1FieldSize);
    const qsizetype nul = field.indexOf('\0');
    return nul < 0 ? field : field.left(nul);
}

// What differs between the reading and the block's reading; empty when nothing.
inline QString ReadingMismatch(const TReading& reading, const QByteArray& block) {
    // The stamp field runs into value field 0 when it has no NUL; only 8 characters stay.
    const QString stamp = FromCp1251(Rec1FieldBytes(block, 0)).left(8);
    if (reading.Stamp != stamp)
        return QStringLiteral("stamp %1, expected %2").arg(Shown(reading.Stamp), Shown(stamp));
    for (int i = 0; i < Rec1ValueCount; ++i) {
        const QByteArray field = Rec1FieldBytes(block, Rec1ValueOffset(i));
        const Extended expected =
            ReferenceNumber(QString::fromLatin1(field), QChar('.')).value_or(0);
        const Extended got = reading.Values[std::size_t(i)];
        if (!std::isfinite(got) || got != expected)
            return QStringLiteral("value %1 from field '%2' is %3, expected %4")
                .arg(i)
                .arg(Shown(field), Shown(got), Shown(expected));
    }
    return {};
}
