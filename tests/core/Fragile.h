#pragma once

#include <stdexcept>

namespace qk::test {

// Counts live instances; a copy throws once the allowance of copies is spent.
// For the containers' exception-safety tests; a test that lowers copiesLeft
// puts it back to 1000.
struct Fragile {
    static inline int live = 0;
    static inline int copiesLeft = 1000;
    Fragile() { ++live; }
    Fragile(const Fragile&) {
        if (copiesLeft-- <= 0) {
            { throw std::runtime_error("copy refused"); }
        }
        ++live;
    }
    Fragile& operator=(const Fragile&) = default;
    ~Fragile() { --live; }
};

} // namespace qk::test
