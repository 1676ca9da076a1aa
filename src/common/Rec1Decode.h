#pragma once
// The decoding of a REC1 block: from its 287 bytes to the reading they spell, touching nothing
// else. The client decodes each block it reads with it; the tests and the fuzz targets check
// it directly.

#include "Reading.h"

#include <QString>

#include <cstdint>

// The text of one field: its bytes up to the first NUL, never more than 23 of them.
QString FieldText(const std::uint8_t* field);

// The stamp is the stamp field's text cut to 8 characters; each value is its field's number
// (with '.'), or 0 for a field that is empty or does not convert.
TReading ReadingFromRec1(const TRec1Block& block);
