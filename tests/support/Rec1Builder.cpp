#include "Rec1Builder.h"

#include <algorithm>
#include <cstring>

QByteArray Rec1Block(const QByteArray& stamp, const QList<QByteArray>& values) {
    QByteArray block(Rec1Size, '\0');
    std::memcpy(block.data(), stamp.constData(),
                std::size_t(std::min<qsizetype>(stamp.size(), Rec1StampSize)));
    for (int i = 0; i < values.size() && i < Rec1ValueCount; ++i)
        std::memcpy(block.data() + Rec1ValueOffset(i), values[i].constData(),
                    std::size_t(std::min<qsizetype>(values[i].size(), Rec1FieldSize)));
    return block;
}

QByteArray Rec1BufferBytes(const TRec1Block& buffer) {
    return QByteArray(reinterpret_cast<const char*>(buffer.data()), Rec1Size);
}

TRec1Block Rec1BufferOf(const QByteArray& block) {
    TRec1Block buffer{};
    std::memcpy(buffer.data(), block.constData(),
                std::size_t(std::min<qsizetype>(block.size(), Rec1Size)));
    return buffer;
}

void SetRec1Buffer(TRec1Block& buffer, const QByteArray& block) {
    buffer = Rec1BufferOf(block);
}
