#pragma once

#include <initializer_list>
#include <set>

namespace qk::core {

// Ordered set by T's operator< (for String: the String order). A value type:
// copies are deep, moves exchange. Not thread-safe.
template <typename T> class Set {
public:
    using Storage = std::set<T>;
    using iterator = typename Storage::const_iterator;
    using const_iterator = typename Storage::const_iterator;

    Set() = default;
    Set(std::initializer_list<T> values) : m_set(values) {}
    Set(const Set&) = default;
    Set(Set&& other) noexcept { m_set.swap(other.m_set); }
    ~Set() = default;
    Set& operator=(const Set&) = default;
    Set& operator=(Set&& other) noexcept {
        m_set.swap(other.m_set);
        return *this;
    }
    void swap(Set& other) noexcept { m_set.swap(other.m_set); }

    // False when the value was already a member (it is not duplicated).
    bool insert(const T& value) { return m_set.insert(value).second; }
    bool contains(const T& value) const { return m_set.find(value) != m_set.end(); }
    const_iterator find(const T& value) const { return m_set.find(value); }
    // Whether the value was a member.
    bool remove(const T& value) { return m_set.erase(value) != 0; }
    void clear() { m_set.clear(); }
    int count() const { return static_cast<int>(m_set.size()); }
    bool isEmpty() const { return m_set.empty(); }

    const_iterator begin() const { return m_set.begin(); }
    const_iterator end() const { return m_set.end(); }

    bool operator==(const Set& other) const { return m_set == other.m_set; }

private:
    Storage m_set;
};

} // namespace qk::core
