#pragma once
// REC1 blocks for tests, laid out by the production constants: a stamp field and up to twelve
// value fields given as raw bytes, each cut to its field and NUL padded.

#include "Rec1Layout.h"

#include <QByteArray>
#include <QList>

QByteArray Rec1Block(const QByteArray& stamp, const QList<QByteArray>& values);
// A REC1 buffer as bytes, and a block as a buffer (cut to its size or NUL padded).
QByteArray Rec1BufferBytes(const TRec1Block& buffer);
TRec1Block Rec1BufferOf(const QByteArray& block);
void SetRec1Buffer(TRec1Block& buffer, const QByteArray& block);
