#include "Rec1Decode.h"

#include "Cp1251.h"
#include "TextFormat.h"

#include <QByteArray>

QString FieldText(const std::uint8_t* field) {
    int length = 0;
    bool ascii = true;
    while (length < Rec1FieldSize && field[length] != 0) {
        ascii = ascii && field[length] < 0x80;
        ++length;
    }
    const char* bytes = reinterpret_cast<const char*>(field);
    // Stamps are free text and may carry the server's code page; numbers are plain ASCII.
    return ascii ? QString::fromLatin1(bytes, length) : FromCp1251(QByteArray(bytes, length));
}

TReading ReadingFromRec1(const TRec1Block& block) {
    TReading reading;
    reading.Stamp = FieldText(block.data()).left(8);
    for (int i = 0; i < Rec1ValueCount; ++i) {
        const QString text = FieldText(block.data() + Rec1ValueOffset(i));
        // A field that does not convert stays 0, like an empty one.
        if (!text.isEmpty())
            TextToFloat(text, reading.Values[std::size_t(i)], QChar('.'));
    }
    return reading;
}
