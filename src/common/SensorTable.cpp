#include "SensorTable.h"

// Every row satisfies the gauges' own checks (zones inside the scale, red above yellow), so
// configuring the gauges from it raises no messages. "m/cek" is written in Latin letters.
const std::array<TSensorConfig, SensorCount> SensorTable = {{
    {'L', QStringLiteral("Виброметр 0"), QStringLiteral("ньют."), -10, 10, 6, 8, 0, 20, 285, 26, 1},
    {'L', QStringLiteral("Виброметр 1"), QStringLiteral("ньют."), -100, 100, 60, 80, 0, 10, 310, 84,
     1},
    {'L', QStringLiteral("Виброметр 2"), QStringLiteral("ньют."), -150, 150, 70, 90, 0, 20, 346,
     142, 1},
    {'L', QStringLiteral("Виброметр 3"), QStringLiteral("ньют."), -150, 150, 70, 90, 0, 20, 574,
     243, 1},
    {'L', QStringLiteral("Виброметр 4"), QStringLiteral("ньют."), -100, 100, 60, 80, 0, 20, 613,
     299, 1},
    {'L', QStringLiteral("Виброметр 5"), QStringLiteral("ньют."), -10, 10, 6, 8, 0, 10, 635, 361,
     1},
    {'R', QStringLiteral("Скорость"), QStringLiteral("m/cek"), 0, 900, 300, 600, 0, -1, 50, 350, 1},
    {'R', QStringLiteral("Высота"), QStringLiteral("m"), 0, 20000, 15000, 18000, 0, -1, 50, 200, 1},
}};
