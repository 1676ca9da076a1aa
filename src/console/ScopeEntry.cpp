// The registry entry's views of the one gauge it owns.

#include "ScopeEntry.h"

std::optional<TGaugeKind> TScopeEntry::Kind() const {
    if (LineScope())
        return TGaugeKind::Line;
    if (RingScope())
        return TGaugeKind::Ring;
    return std::nullopt;
}

TLineScope* TScopeEntry::LineScope() const {
    const auto* line = std::get_if<std::unique_ptr<TLineScope>>(&Owner);
    return line ? line->get() : nullptr;
}

TRingScope* TScopeEntry::RingScope() const {
    const auto* ring = std::get_if<std::unique_ptr<TRingScope>>(&Owner);
    return ring ? ring->get() : nullptr;
}

const TRect* TScopeEntry::Bounds() const {
    if (const TLineScope* line = LineScope())
        return &line->BoundsRect;
    if (const TRingScope* ring = RingScope())
        return &ring->BoundsRect;
    return nullptr;
}

void TScopeEntry::Release() noexcept {
    // The line gauge first, then the ring gauge, as the window frees them.
    if (auto* line = std::get_if<std::unique_ptr<TLineScope>>(&Owner))
        line->reset();
    if (auto* ring = std::get_if<std::unique_ptr<TRingScope>>(&Owner))
        ring->reset();
}
