#pragma once

#include <cstring>
#include <initializer_list>
#include <new>
#include <type_traits>
#include <utility>

#include "core/Exception.h"

namespace qk::core {

// Growable array that owns its elements. Capacity grows from 32 by doubling and
// never shrinks except through shrinkToFit(), so a cleared array can be refilled
// without allocating. Element access is bounds-checked and throws
// OutOfRangeException(index, count). Not thread-safe.
template <typename T> class Array {
public:
    using value_type = T;
    using iterator = T*;
    using const_iterator = const T*;

    // The largest count the capacity rule supports (32 doubled stays an int).
    static constexpr int MAX_COUNT = 1 << 30;

    Array() noexcept = default;
    // Both copying constructors delegate, so an element copy that throws
    // still runs the destructor over what was built so far.
    Array(std::initializer_list<T> values) : Array() {
        reserve(static_cast<int>(values.size()));
        for (const T& value : values) {
            new (m_data + m_count) T(value);
            ++m_count;
        }
    }
    Array(const Array& other) : Array() {
        reserve(other.m_count);
        for (int i = 0; i < other.m_count; ++i) {
            new (m_data + i) T(other.m_data[i]);
            m_count = i + 1;
        }
    }
    Array(Array&& other) noexcept { swap(other); }
    ~Array() {
        _destroy(0, m_count);
        ::operator delete(m_data, std::align_val_t(alignof(T)));
    }

    Array& operator=(const Array& other) {
        if (this != &other) {
            Array copy(other);
            swap(copy);
        }
        return *this;
    }
    Array& operator=(Array&& other) noexcept {
        swap(other);
        return *this;
    }

    void swap(Array& other) noexcept {
        std::swap(m_data, other.m_data);
        std::swap(m_capacity, other.m_capacity);
        std::swap(m_count, other.m_count);
    }

    int count() const { return m_count; }
    int capacity() const { return m_capacity; }
    bool isEmpty() const { return m_count == 0; }

    T& operator[](int index) {
        _check(index);
        return m_data[index];
    }
    const T& operator[](int index) const {
        _check(index);
        return m_data[index];
    }

    // Unchecked access for loops that already know the bounds.
    T* data() { return m_data; }
    const T* data() const { return m_data; }
    iterator begin() { return m_data; }
    iterator end() { return m_data + m_count; }
    const_iterator begin() const { return m_data; }
    const_iterator end() const { return m_data + m_count; }

    // The value may live inside this array: it is copied before the block moves.
    void append(const T& value) {
        if (m_count < m_capacity) {
            new (m_data + m_count) T(value);
        } else {
            T copy(value);
            _grow(m_count + 1);
            new (m_data + m_count) T(std::move(copy));
        }
        ++m_count;
    }
    void append(T&& value) {
        if (m_count < m_capacity) {
            new (m_data + m_count) T(std::move(value));
        } else {
            T moved(std::move(value));
            _grow(m_count + 1);
            new (m_data + m_count) T(std::move(moved));
        }
        ++m_count;
    }

    void reserve(int n) {
        if (n > m_capacity) {
            _grow(n);
        }
    }

    // New elements are value-initialised; a negative size throws.
    void resize(int n) {
        if (n < 0) {
            throw OutOfRangeException(n, 2147483647);
        }
        reserve(n);
        if (n < m_count) {
            _destroy(n, m_count);
            m_count = n;
        }
        for (; m_count < n; ++m_count) {
            new (m_data + m_count) T();
        }
    }
    // Fill form: a negative size counts as 0.
    void resize(int n, const T& fill) {
        if (n < 0) {
            n = 0;
        }
        if (n < m_count) {
            _destroy(n, m_count);
            m_count = n;
            return;
        }
        T copy(fill);
        reserve(n);
        for (; m_count < n; ++m_count) {
            new (m_data + m_count) T(copy);
        }
    }

    // Out-of-range starts and empty ranges are ignored; n is cut at the end.
    void removeRange(int index, int n) {
        if (index < 0 || index >= m_count || n <= 0) {
            return;
        }
        if (n > m_count - index) {
            n = m_count - index;
        }
        for (int i = index + n; i < m_count; ++i) {
            m_data[i - n] = std::move(m_data[i]);
        }
        _destroy(m_count - n, m_count);
        m_count -= n;
    }

    // Index of the first element equal to value, -1 when there is none.
    int indexOf(const T& value) const {
        for (int i = 0; i < m_count; ++i) {
            if (m_data[i] == value) {
                return i;
            }
        }
        return -1;
    }

    // Moves the elements into the smallest block of the capacity rule that
    // holds them, when that is smaller than the current one.
    void shrinkToFit() {
        int fit = _capacityFor(m_count);
        if (m_capacity > fit) {
            _moveTo(fit);
        }
    }

    // Destroys every element and keeps the block.
    void clear() {
        _destroy(0, m_count);
        m_count = 0;
    }

private:
    static int _capacityFor(int n) {
        if (n > MAX_COUNT) {
            throw std::bad_alloc();
        }
        int c = 32;
        while (c < n) {
            c *= 2;
        }
        return c;
    }

    void _check(int index) const {
        if (static_cast<unsigned>(index) >= static_cast<unsigned>(m_count)) {
            throw OutOfRangeException(index, m_count);
        }
    }

    void _grow(int n) { _moveTo(_capacityFor(n)); }

    void _moveTo(int capacity) {
        T* block = static_cast<T*>(
            ::operator new(sizeof(T) * static_cast<size_t>(capacity), std::align_val_t(alignof(T))));
        if constexpr (std::is_trivially_copyable_v<T>) {
            if (m_count > 0) {
                std::memcpy(static_cast<void*>(block), m_data, sizeof(T) * static_cast<size_t>(m_count));
            }
        } else if constexpr (std::is_nothrow_move_constructible_v<T>) {
            for (int i = 0; i < m_count; ++i) {
                new (block + i) T(std::move(m_data[i]));
            }
        } else {
            int i = 0;
            try {
                for (; i < m_count; ++i) {
                    new (block + i) T(m_data[i]);
                }
            } catch (...) {
                for (int j = 0; j < i; ++j) {
                    block[j].~T();
                }
                ::operator delete(block, std::align_val_t(alignof(T)));
                throw;
            }
        }
        _destroy(0, m_count);
        ::operator delete(m_data, std::align_val_t(alignof(T)));
        m_data = block;
        m_capacity = capacity;
    }

    void _destroy(int from, int to) {
        if constexpr (!std::is_trivially_destructible_v<T>) {
            for (int i = from; i < to; ++i) {
                m_data[i].~T();
            }
        }
    }

    T* m_data = nullptr;
    int m_capacity = 0;
    int m_count = 0;
};

} // namespace qk::core
