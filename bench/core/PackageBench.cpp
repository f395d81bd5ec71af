// Encodes and decodes a tunnel data package (an 8192-byte "buffer" plus "cid"
// and "do") in a loop, and sets the cost per byte against a plain memcpy of the
// same bytes. The codec sits on the relay's hot path.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/Binary.h"
#include "core/Dictionary.h"
#include "core/PackageCodec.h"
#include "core/String.h"

using qk::core::Binary;
using qk::core::Dictionary;
using qk::core::PackageCodec;
using qk::core::String;

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Keeps the optimiser from dropping work whose result is otherwise unused.
volatile long long g_sink = 0;

} // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 200000;

    std::vector<char> payload(8192);
    for (size_t i = 0; i < payload.size(); ++i) {
        payload[i] = static_cast<char>(i * 31 + 7);
    }
    Dictionary<Binary> package;
    package[String(u"buffer")] = Binary(payload.data(), static_cast<int>(payload.size()));
    package[String(u"cid")] = Binary("1234567");
    package[String(u"do")] = Binary("channel_send");

    Binary wire;
    PackageCodec::encode(package, &wire);
    const int bytes = wire.length();

    // Warm-up, then the timed loops.
    Dictionary<Binary> decoded;
    for (int i = 0; i < 1000; ++i) {
        PackageCodec::encode(package, &wire);
        PackageCodec::decode(wire, &decoded);
    }

    auto start = Clock::now();
    for (int i = 0; i < rounds; ++i) {
        PackageCodec::encode(package, &wire);
        g_sink = g_sink + wire.length();
    }
    const double encodeSeconds = secondsSince(start);

    start = Clock::now();
    for (int i = 0; i < rounds; ++i) {
        PackageCodec::decode(wire, &decoded);
        g_sink = g_sink + decoded.count();
    }
    const double decodeSeconds = secondsSince(start);

    start = Clock::now();
    for (int i = 0; i < rounds; ++i) {
        PackageCodec::encode(package, &wire);
        PackageCodec::decode(wire, &decoded);
        g_sink = g_sink + decoded.count();
    }
    const double bothSeconds = secondsSince(start);

    // Source and destination half a page apart modulo 4 KiB: a destination
    // just ahead of its source (as two neighbouring heap blocks often are)
    // makes memcpy several times slower on some processors, and the baseline
    // would then depend on where the heap happened to put two vectors.
    const size_t span = (static_cast<size_t>(bytes) + 4095) / 4096 * 4096;
    std::vector<char> block(2 * span + 8192);
    char* from = block.data() + (4096 - reinterpret_cast<uintptr_t>(block.data()) % 4096);
    char* to = from + span + 2048;
    std::memcpy(from, wire.data(), static_cast<size_t>(bytes));
    start = Clock::now();
    for (int i = 0; i < rounds; ++i) {
        from[static_cast<size_t>(i) % static_cast<size_t>(bytes)] = static_cast<char>(i);
        std::memcpy(to, from, static_cast<size_t>(bytes));
        asm volatile("" : : "r"(to) : "memory");
        g_sink = g_sink + to[static_cast<size_t>(i) % static_cast<size_t>(bytes)];
    }
    const double copySeconds = secondsSince(start);

    // A decoder hands out values it owns: one fresh buffer and one copy per
    // package is the floor for decode.
    start = Clock::now();
    for (int i = 0; i < rounds; ++i) {
        char* fresh = static_cast<char*>(std::malloc(static_cast<size_t>(bytes)));
        std::memcpy(fresh, wire.data(), static_cast<size_t>(bytes));
        // The allocation and the copy must not be folded away.
        asm volatile("" : : "r"(fresh) : "memory");
        g_sink = g_sink + fresh[static_cast<size_t>(i) % static_cast<size_t>(bytes)];
        std::free(fresh);
    }
    const double freshCopySeconds = secondsSince(start);

    const double totalBytes = static_cast<double>(bytes) * rounds;
    auto report = [&](const char* what, double seconds) {
        std::printf("%-16s %12.0f packages/s  %8.3f ns/byte  %6.2fx memcpy\n", what, rounds / seconds,
                    seconds * 1e9 / totalBytes, seconds / copySeconds);
    };
    std::printf("package of %d bytes, %d rounds\n", bytes, rounds);
    report("encode", encodeSeconds);
    report("decode", decodeSeconds);
    report("encode+decode", bothSeconds);
    report("memcpy", copySeconds);
    report("malloc+memcpy", freshCopySeconds);
    return 0;
}
