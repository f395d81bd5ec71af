#pragma once

namespace qk::core {

// Raw-byte helpers that tolerate null pointers and non-positive lengths, so
// callers need no guards of their own.
class Memory {
public:
    // Sets n bytes to the low byte of fill; nothing when p is null or n <= 0.
    static void* fill(void* p, int fill, int n);
    // Sets n bytes to 0; nothing when p is null or n <= 0.
    static void zero(void* p, int n);
    // Overlapping ranges allowed; nothing when a pointer is null or n <= 0.
    static void* copy(void* to, const void* from, int n);
    // The memcmp result over n bytes; 0 when a pointer is null or n <= 0.
    static int compare(const void* a, const void* b, int n);
    // The number of equal leading bytes among the first n; n itself when
    // n <= 0 (the pointers are then not read).
    static int commonPrefix(const void* a, const void* b, int n);
    // Offset of the first occurrence of the needle; 0 for an empty needle;
    // -1 when absent, when a pointer is null or when a length is negative.
    static int find(const void* haystack, int haystackLength, const void* needle, int needleLength);
};

} // namespace qk::core
