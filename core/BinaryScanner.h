#pragma once

#include "core/BasicScanner.h"
#include "core/Binary.h"

namespace qk::core {

// Read cursor over bytes; searches compare byte sequences at every offset.
class BinaryScanner : public BasicScanner<char, Binary> {
public:
    using BasicScanner::BasicScanner;
};

} // namespace qk::core
