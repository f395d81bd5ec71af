#pragma once

#include <concepts>

namespace qk::core {

// The shared empty value that a lookup without insertion hands back for a
// missing key: the type's own static EMPTY where it has one (String, Binary,
// Any), otherwise one value-initialised static per type. Callers only read it.
template <typename T> const T& emptyValue() {
    if constexpr (requires {
                      { T::EMPTY } -> std::convertible_to<const T&>;
                  }) {
        return T::EMPTY;
    } else if constexpr (requires {
                             { T::EMPTY() } -> std::convertible_to<const T&>;
                         }) {
        return T::EMPTY();
    } else {
        static const T empty{};
        return empty;
    }
}

} // namespace qk::core
