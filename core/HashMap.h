#pragma once

#include <unordered_map>
#include <utility>

namespace qk::core {

// Unordered hash table keyed by an integer (socket handles, channel ids).
// Iteration order is unspecified. A value type: copies are deep, moves
// exchange. Not thread-safe.
template <typename K, typename V> class HashMap {
public:
    using Storage = std::unordered_map<K, V>;
    using iterator = typename Storage::iterator;
    using const_iterator = typename Storage::const_iterator;

    HashMap() = default;
    HashMap(const HashMap&) = default;
    HashMap(HashMap&& other) noexcept { m_map.swap(other.m_map); }
    ~HashMap() = default;
    HashMap& operator=(const HashMap&) = default;
    HashMap& operator=(HashMap&& other) noexcept {
        m_map.swap(other.m_map);
        return *this;
    }
    void swap(HashMap& other) noexcept { m_map.swap(other.m_map); }

    // Stores the value under the key; a present key keeps its one entry and
    // takes the new value.
    void insert(const K& key, const V& value) { m_map.insert_or_assign(key, value); }
    void insert(const K& key, V&& value) { m_map.insert_or_assign(key, std::move(value)); }
    // Finds the entry or inserts one with a default value.
    V& operator[](const K& key) { return m_map[key]; }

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

private:
    Storage m_map;
};

} // namespace qk::core
