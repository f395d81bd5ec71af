#pragma once

#include <map>
#include <utility>

#include "core/EmptyValue.h"
#include "core/MapBase.h"

namespace qk::core {

// Ordered map by K's operator< (for String keys: the String order, so every
// iteration and every format written from a map runs in that order). A value
// type: copies are deep, moves exchange. Not thread-safe.
template <typename K, typename V> class Map : public MapBase<std::map<K, V>> {
public:
    using Storage = std::map<K, V>;

    // Finds the entry or inserts one with a default value.
    V& operator[](const K& key) { return this->m_map[key]; }
    V& operator[](K&& key) { return this->m_map[std::move(key)]; }

    // The stored value, or the value type's shared empty value when the key is
    // absent; never inserts.
    const V& value(const K& key) const {
        auto it = this->m_map.find(key);
        return it == this->m_map.end() ? emptyValue<V>() : it->second;
    }

    bool operator==(const Map& other) const { return this->m_map == other.m_map; }
};

} // namespace qk::core
