#pragma once
// One decoded sensor record: the stamp the server gave it and its twelve values, in the order
// of the record's fields (Rec1Layout.h). A plain value: whoever takes a reading keeps a copy.

#include "Rec1Layout.h"
#include "Types.h"

#include <QString>

#include <array>

struct TReading {
    QString Stamp;
    std::array<Extended, Rec1ValueCount> Values{};
};
