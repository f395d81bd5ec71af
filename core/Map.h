#pragma once

#include <map>
#include <utility>

#include "core/EmptyValue.h"

namespace qk::core {

// Ordered map by K's operator< (for String keys: the String order, so every
// iteration and every format written from a map runs in that order). A value
// type: copies are deep, moves exchange. Not thread-safe.
template <typename K, typename V> class Map {
public:
    using Storage = std::map<K, V>;
    using iterator = typename Storage::iterator;
    using const_iterator = typename Storage::const_iterator;

    Map() = default;
    Map(const Map&) = default;
    Map(Map&& other) noexcept { m_map.swap(other.m_map); }
    ~Map() = default;
    Map& operator=(const Map&) = default;
    Map& operator=(Map&& other) noexcept {
        m_map.swap(other.m_map);
        return *this;
    }
    void swap(Map& other) noexcept { m_map.swap(other.m_map); }

    // Finds the entry or inserts one with a default value.
    V& operator[](const K& key) { return m_map[key]; }
    V& operator[](K&& key) { return m_map[std::move(key)]; }

    // The stored value, or the value type's shared empty value when the key is
    // absent; never inserts.
    const V& value(const K& key) const {
        auto it = m_map.find(key);
        return it == m_map.end() ? emptyValue<V>() : it->second;
    }

    iterator find(const K& key) { return m_map.find(key); }
    const_iterator find(const K& key) const { return m_map.find(key); }
    bool contains(const K& key) const { return m_map.find(key) != m_map.end(); }
    // Whether the key was present.
    bool remove(const K& key) { return m_map.erase(key) != 0; }
    // Removes the entry at it (which must be valid); returns the next position.
    iterator erase(iterator it) { return m_map.erase(it); }
    void clear() { m_map.clear(); }
    int count() const { return static_cast<int>(m_map.size()); }
    bool isEmpty() const { return m_map.empty(); }

    iterator begin() { return m_map.begin(); }
    iterator end() { return m_map.end(); }
    const_iterator begin() const { return m_map.begin(); }
    const_iterator end() const { return m_map.end(); }

    bool operator==(const Map& other) const { return m_map == other.m_map; }

private:
    Storage m_map;
};

} // namespace qk::core
