#pragma once

// Writes a small IP location table (iplib.txt) for the players page's tests:
// fixed columns, CR LF line ends.

#include <string>
#include <utility>
#include <vector>

#include "tests/support/TestSupport.h"

namespace qk::test {

struct IpRange {
    std::string start;
    std::string end;
    std::string location;
};

// 1.2.3.0-1.2.3.255 "远方", 10.0.0.0-10.255.255.255 "局域网",
// 127.0.0.0-127.255.255.255 "本机".
inline std::vector<IpRange> sampleIpRanges() {
    return {{"1.2.3.0", "1.2.3.255", "远方"},
            {"10.0.0.0", "10.255.255.255", "局域网"},
            {"127.0.0.0", "127.255.255.255", "本机"}};
}

// The table as a file in the sandbox; gives its path.
inline std::string writeIpTable(const Sandbox& sandbox, const std::string& name,
                                const std::vector<IpRange>& ranges = sampleIpRanges()) {
    std::string text;
    for (const IpRange& range : ranges) {
        std::string line = range.start;
        line.resize(16, ' ');
        line += range.end;
        line.resize(32, ' ');
        text += line + range.location + "\r\n";
    }
    return sandbox.write(name, text);
}

} // namespace qk::test
