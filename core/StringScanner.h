#pragma once

#include "core/BasicScanner.h"
#include "core/String.h"

namespace qk::core {

// Read cursor over UTF-16 text; searches compare whole units at unit positions.
class StringScanner : public BasicScanner<char16_t, String> {
public:
    using BasicScanner::BasicScanner;
};

} // namespace qk::core
