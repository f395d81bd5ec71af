#pragma once

// Shared set-up of the task tests: short intervals and option building.

#include <string>

#include "tests/support/TestText.h"
#include "webtask/forward/ForwardTimings.h"
#include "webtask/task/ForwardOption.h"

namespace qk::test {

// A reconnect comes soon; the waits for a reply or a connect stay as long as
// the product's, since they only bound a hang and a loaded machine must never
// run out of one.
inline webtask::ForwardTimings shortTimings() {
    webtask::ForwardTimings timings;
    timings.requestTimeoutMs = 30000;
    timings.connectTimeoutMs = 30000;
    timings.passSpacingMs = 1500;
    timings.pingIntervalMs = 30000;
    return timings;
}

inline webtask::ForwardOption makeOption(const std::string& server, const std::string& key,
                                         const std::string& protocol, const std::string& local) {
    webtask::ForwardOption option;
    option.server = toCoreString(server);
    option.key = toCoreString(key);
    option.protocol = toCoreString(protocol);
    option.localAddress = toCoreString(local);
    return option;
}

inline bool contains(const std::string& haystack, const std::string& needle) {
    return haystack.find(needle) != std::string::npos;
}

// Matches may overlap, as the search goes on one place after the last hit: "aa" is found twice in
// "aaa". An empty needle counts one more than the length of the text.
inline int occurrences(const std::string& haystack, const std::string& needle) {
    int n = 0;
    for (size_t pos = haystack.find(needle); pos != std::string::npos; pos = haystack.find(needle, pos + 1)) {
        ++n;
    }
    return n;
}

} // namespace qk::test
