#pragma once

#include <unordered_map>
#include <utility>

#include "core/MapBase.h"

namespace qk::core {

// Unordered hash table keyed by an integer (socket handles, channel ids).
// Iteration order is unspecified. A value type: copies are deep, moves
// exchange. Not thread-safe.
template <typename K, typename V> class HashMap : public MapBase<std::unordered_map<K, V>> {
public:
    using Storage = std::unordered_map<K, V>;

    // Stores the value under the key; a present key keeps its one entry and
    // takes the new value.
    void insert(const K& key, const V& value) { this->m_map.insert_or_assign(key, value); }
    void insert(const K& key, V&& value) { this->m_map.insert_or_assign(key, std::move(value)); }
    // Finds the entry or inserts one with a default value.
    V& operator[](const K& key) { return this->m_map[key]; }
};

} // namespace qk::core
