/*
 * Puts argument checks in front of the C library's memory routines, so a signed length turns into
 * size_t only once it is known not to be negative.
 */
#include "core/Memory.h"

#include <cstring>

namespace qk::core {

void* Memory::fill(void* p, int fill, int n) {
    if (p != nullptr && n > 0) {
        std::memset(p, static_cast<unsigned char>(fill), static_cast<std::size_t>(n));
    }
    return p;
}

void Memory::zero(void* p, int n) {
    if (p != nullptr && n > 0) {
        std::memset(p, 0, static_cast<std::size_t>(n));
    }
}

void* Memory::copy(void* to, const void* from, int n) {
    if (to != nullptr && from != nullptr && n > 0) {
        std::memmove(to, from, static_cast<std::size_t>(n));
    }
    return to;
}

int Memory::compare(const void* a, const void* b, int n) {
    if (a == nullptr || b == nullptr || n <= 0) {
        return 0;
    }
    return std::memcmp(a, b, static_cast<std::size_t>(n));
}

int Memory::commonPrefix(const void* a, const void* b, int n) {
    if (n <= 0) {
        return n;
    }
    const auto* p = static_cast<const unsigned char*>(a);
    const auto* q = static_cast<const unsigned char*>(b);
    int i = 0;
    // The bound is tested before the bytes, so nothing is read at index n. "abcd" against "abxd"
    // with n = 4 stops at i = 2.
    while (i < n && p[i] == q[i]) {
        ++i;
    }
    return i;
}

int Memory::find(const void* haystack, int haystackLength, const void* needle, int needleLength) {
    if (haystack == nullptr || needle == nullptr || haystackLength < 0 || needleLength < 0) {
        return -1;
    }
    // Reached only with non-null pointers, so an empty needle gives 0 even in an empty haystack,
    // but -1 when a pointer is null.
    if (needleLength == 0) {
        return 0;
    }
    const void* hit = memmem(haystack, static_cast<std::size_t>(haystackLength), needle,
                             static_cast<std::size_t>(needleLength));
    return hit == nullptr
               ? -1
               : static_cast<int>(static_cast<const char*>(hit) - static_cast<const char*>(haystack));
}

} // namespace qk::core
