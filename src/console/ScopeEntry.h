#pragma once
// One entry of the console's indicator registry: the gauge made for one sensor, owned by the
// entry. The entry holds one gauge of one kind, or none for a table row of neither kind.

#include "LineScope01.h"
#include "RingScope01.h"

#include <memory>
#include <optional>
#include <variant>

enum class TGaugeKind { Line, Ring };

struct TScopeEntry {
    std::variant<std::monostate, std::unique_ptr<TLineScope>, std::unique_ptr<TRingScope>> Owner;

    // The kind created, nullopt for an empty entry.
    std::optional<TGaugeKind> Kind() const;
    // The entry's gauge of that kind, nullptr when it holds the other kind or none.
    TLineScope* LineScope() const;
    TRingScope* RingScope() const;
    // The gauge's place on the picture; nullptr for an empty entry.
    const TRect* Bounds() const;
    // Frees the gauge, which puts the picture under it back; the entry is empty after.
    void Release() noexcept;
};
