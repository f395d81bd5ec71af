#pragma once

namespace qk::core {

// What Map and HashMap share over their standard container (Storage: a
// std::map or a std::unordered_map): value semantics whose moves exchange, and
// lookup, removal, counting and iteration by key. Only a base: each map adds
// its own inserting and comparing members. Not thread-safe.
template <typename Storage> class MapBase {
public:
    using Key = typename Storage::key_type;
    using iterator = typename Storage::iterator;
    using const_iterator = typename Storage::const_iterator;

    void swap(MapBase& other) noexcept { m_map.swap(other.m_map); }

    iterator find(const Key& key) { return m_map.find(key); }
    const_iterator find(const Key& key) const { return m_map.find(key); }
    bool contains(const Key& key) const { return m_map.find(key) != m_map.end(); }
    // Whether the key was present.
    bool remove(const Key& key) { return m_map.erase(key) != 0; }
    // Removes the entry at it (which must be valid); returns the next position.
    iterator erase(iterator it) { return m_map.erase(it); }
    void clear() { m_map.clear(); }
    int count() const { return static_cast<int>(m_map.size()); }
    bool isEmpty() const { return m_map.empty(); }

    iterator begin() { return m_map.begin(); }
    iterator end() { return m_map.end(); }
    const_iterator begin() const { return m_map.begin(); }
    const_iterator end() const { return m_map.end(); }

protected:
    MapBase() = default;
    MapBase(const MapBase&) = default;
    MapBase(MapBase&& other) noexcept { m_map.swap(other.m_map); }
    ~MapBase() = default;
    MapBase& operator=(const MapBase&) = default;
    MapBase& operator=(MapBase&& other) noexcept {
        m_map.swap(other.m_map);
        return *this;
    }

    Storage m_map;
};

} // namespace qk::core
