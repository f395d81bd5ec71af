#pragma once

#include <utility>

#include "core/Map.h"
#include "core/String.h"

namespace qk::core {

// A map from String keys, iterated in the String order. Dictionary<Any> is a
// JSON object, Dictionary<Binary> a tunnel package, Dictionary<String>
// settings, headers and form fields. A value type: copies are deep, moves
// exchange. Not thread-safe.
template <typename T> class Dictionary {
public:
    using Storage = Map<String, T>;
    using iterator = typename Storage::iterator;
    using const_iterator = typename Storage::const_iterator;

    Dictionary() = default;
    Dictionary(const Dictionary&) = default;
    Dictionary(Dictionary&& other) noexcept { m_map.swap(other.m_map); }
    ~Dictionary() = default;
    Dictionary& operator=(const Dictionary&) = default;
    Dictionary& operator=(Dictionary&& other) noexcept {
        m_map.swap(other.m_map);
        return *this;
    }
    void swap(Dictionary& other) noexcept { m_map.swap(other.m_map); }

    // Finds the entry or inserts one with a default value; assigning through
    // it is how a later duplicate key replaces the earlier value.
    T& operator[](const String& key) { return m_map[key]; }
    T& operator[](String&& key) { return m_map[std::move(key)]; }

    // The stored value, or the value type's shared empty value (String::EMPTY,
    // Binary::EMPTY, Any::EMPTY) when the key is absent; never inserts.
    const T& value(const String& key) const { return m_map.value(key); }

    iterator find(const String& key) { return m_map.find(key); }
    const_iterator find(const String& key) const { return m_map.find(key); }
    bool contains(const String& key) const { return m_map.contains(key); }
    // Whether the key was present.
    bool remove(const String& key) { return m_map.remove(key); }
    // Removes the entry at it (which must be valid); returns the next position.
    iterator erase(iterator it) { return m_map.erase(it); }
    void clear() { m_map.clear(); }
    int count() const { return m_map.count(); }
    bool isEmpty() const { return m_map.isEmpty(); }

    iterator begin() { return m_map.begin(); }
    iterator end() { return m_map.end(); }
    const_iterator begin() const { return m_map.begin(); }
    const_iterator end() const { return m_map.end(); }

    bool operator==(const Dictionary& other) const { return m_map == other.m_map; }

    const Storage& map() const { return m_map; }

private:
    Storage m_map;
};

} // namespace qk::core
