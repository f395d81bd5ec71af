// The IP location table with 500,000 lines, as large as the tables in use:
// the time to load it (GB18030, as it comes from Chinese Windows, and the
// same table in UTF-8) and the lookups per second, find alone and find with
// the location text. The table is written to a temporary folder first.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "bench/support/Lcg.h"
#include "core/Binary.h"
#include "core/String.h"
#include "net/socket/IpAddress.h"
#include "webtask/util/IpLib.h"

using qk::bench::Lcg;

namespace {

// A change here moves the figures: LINES also sets the width of each range in makeTable, while
// LOOKUPS is the divisor of both printed rates.
constexpr int LINES = 500000;
constexpr int LOOKUPS = 2000000;
constexpr int LOAD_RUNS = 3;

// Highest byte first, so 3232235777 becomes 192.168.1.1.
std::string dotted(unsigned value) {
    return std::to_string(value >> 24) + "." + std::to_string((value >> 16) & 255) + "." +
           std::to_string((value >> 8) & 255) + "." + std::to_string(value & 255);
}

// Taking the larger of both sizes keeps resize from cutting longer text. The longest dotted
// address has 15 characters, so a width of 16 leaves at least one space after it.
std::string padded(std::string text, size_t width) {
    text.resize(std::max(width, text.size()), ' ');
    return text;
}

// Sorted ranges without overlaps over the whole address space, each with a
// location (province, city, carrier) and the publisher's mark.
std::string makeTable(bool gb18030, std::vector<unsigned>* starts) {
    const char* gbLocations[] = {"\xB1\xB1\xBE\xA9\xCA\xD0 \xB5\xE7\xD0\xC5",
                                 "\xB9\xE3\xB6\xAB\xCA\xA1\xC9\xEE\xDB\xDA\xCA\xD0 \xC1\xAA\xCD\xA8",
                                 "\xBE\xD6\xD3\xF2\xCD\xF8", "\xB1\xBE\xBB\xFA\xB5\xD8\xD6\xB7"};
    const char* utf8Locations[] = {"北京市 电信", "广东省深圳市 联通", "局域网", "本机地址"};
    // A fresh generator per call, with two draws per line, gives both encodings the same ranges
    // and the same choice of locations.
    Lcg random;
    std::string text;
    text.reserve(static_cast<size_t>(LINES) * 64);
    // Rounds down to 8589, so the last range starts at 4294491411 and addresses from 4294500000 up
    // belong to no range.
    const unsigned step = 0xFFFFFFFFu / LINES;
    for (int i = 0; i < LINES; ++i) {
        const unsigned start = static_cast<unsigned>(i) * step;
        // Ends up to 15 addresses short of the next start, which leaves small gaps where a lookup
        // can fall between two ranges.
        const unsigned end = start + step - 1 - (random.next() % 16);
        starts->push_back(start);
        const int which = static_cast<int>(random.next() % 4);
        text += padded(dotted(start), 16) + padded(dotted(end), 16) +
                (gb18030 ? gbLocations[which] : utf8Locations[which]) + "  CZ88.NET\r\n";
    }
    return text;
}

double seconds(const std::function<void()>& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void measure(const std::string& name, bool gb18030, const std::string& folder) {
    std::vector<unsigned> starts;
    const std::string path = folder + "/iplib-" + name + ".txt";
    {
        // The inner block closes the stream, so the whole table is written out before it is
        // loaded. Binary mode keeps the line ends as makeTable wrote them.
        std::ofstream out(path, std::ios::binary);
        out << makeTable(gb18030, &starts);
    }
    const qk::core::String file = qk::core::Binary(path.c_str()).toString();
    double best = 1e9;
    int count = 0;
    for (int run = 0; run < LOAD_RUNS; ++run) {
        // The temporary table is built and destroyed inside the timed call, so both costs count.
        // The fastest run is kept, being the one least disturbed by other work.
        best = std::min(best, seconds([&] { count = webtask::IpLib(file).count(); }));
    }
    const webtask::IpLib table(file);
    std::printf("%s: %d lines (%.1f MB) loaded in %.0f ms (best of %d)\n", name.c_str(), count,
                static_cast<double>(std::filesystem::file_size(path)) / 1048576.0, best * 1000.0, LOAD_RUNS);

    // Addresses are made into strings before the clock starts, and the fixed seed gives both
    // tables the same queries.
    Lcg random;
    std::vector<qk::core::String> addresses;
    addresses.reserve(4096);
    for (int i = 0; i < 4096; ++i) {
        addresses.push_back(qk::net::IpAddress(random.next()).toString());
    }
    // Printed at the end, so the results of the timed calls are used and the loops can't be
    // optimised away.
    long long sum = 0;
    const double findTime = seconds([&] {
        for (int i = 0; i < LOOKUPS; ++i) {
            // The mask wraps the index, 4097 giving 1, and needs the address count to stay a power
            // of two.
            sum += table.find(addresses[static_cast<size_t>(i) & 4095]);
        }
    });
    const double lookupTime = seconds([&] {
        for (int i = 0; i < LOOKUPS; ++i) {
            sum += table.lookup(addresses[static_cast<size_t>(i) & 4095]).length();
        }
    });
    std::printf("%s: find %.2f M/s, lookup with the location %.2f M/s (check %lld)\n", name.c_str(),
                LOOKUPS / findTime / 1e6, LOOKUPS / lookupTime / 1e6, sum);
}

} // namespace

int main() {
    std::string folder = (std::filesystem::temp_directory_path() / "qk-iplib-XXXXXX").string();
    // Replaces the six X's in place, so folder holds the real path only after this call.
    if (mkdtemp(folder.data()) == nullptr) {
        std::perror("mkdtemp");
        return 1;
    }
    measure("gb18030", true, folder);
    measure("utf-8", false, folder);
    std::error_code ec;
    // The error_code form doesn't throw, so a failed removal leaves the exit status at 0.
    std::filesystem::remove_all(folder, ec);
    return 0;
}
