#pragma once
// What the broker tests share: readings to publish, bit-for-bit comparison, and the wait for a
// viewer whose subscription is in place.

#include "Common.h"
#include "MqttPublisher.h"
#include "TestBroker.h"
#include "Viewer.h"

#include <QRandomGenerator>
#include <QtTest>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <memory>

// The ten bytes an x86 long double holds its value in.
inline bool SameBits(Extended a, Extended b) {
    return std::memcmp(&a, &b, 10) == 0;
}

// Reading k: its stamp, and values that run through hard cases (the extremes, subnormals,
// negative zero, values with every digit) and random ones.
inline TReading TestReading(int k) {
    static const std::array<Extended, 6> edges = {LDBL_MAX, -LDBL_TRUE_MIN,         -0.0L, 0.1L,
                                                  1e-4000L, 12345678901234567890.0L};
    TReading r;
    r.Stamp = QStringLiteral("%1").arg(k, 8, 10, QLatin1Char('0'));
    QRandomGenerator random(quint32(k + 1));
    for (int i = 0; i < Rec1ValueCount; ++i) {
        const Extended scale = std::ldexp(1.0L, int(random.bounded(-16000, 16000)));
        r.Values[std::size_t(i)] = (k + i) % 5 == 0 ? edges[std::size_t(k + i) % edges.size()]
                                                    : Extended(random.generateDouble()) * scale;
    }
    return r;
}

inline std::unique_ptr<TMqttPublisher> StartPublisher(const TBrokerOptions& options) {
    auto p = TMqttPublisher::Create(options);
    if (!p) {
        qWarning("publisher: %s", qPrintable(p.Reason()));
        return nullptr;
    }
    return std::move(*p);
}

// The viewer's subscription is in place once the publisher's retained presence came through
// it (the publisher must be connected by then).
#define WAIT_SUBSCRIBED(viewer)                                                                    \
    QTRY_VERIFY_WITH_TIMEOUT(!(viewer).Presences.empty() && (viewer).Presences.back().Online, 20000)
