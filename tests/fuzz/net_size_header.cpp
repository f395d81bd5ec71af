// Fuzzes the length-frame reader with untrusted bytes fed in chunks: no crash,
// no overflow, and the frames it takes are exactly those a plain reading of
// the stream finds, whatever the chunking.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/Binary.h"
#include "core/io/StreamBuffer.h"
#include "net/channel/SizeHeaderCapsulator.h"

using qk::core::Binary;
using qk::core::StreamBuffer;
using qk::net::SizeHeaderCapsulator;

namespace {

constexpr int LIMIT = 1 << 16;

// The frames a straight walk over the whole stream finds, up to the first
// header below 4 or the first incomplete frame.
std::vector<std::string> reference(const uint8_t* p, size_t n, bool* broken) {
    std::vector<std::string> out;
    size_t pos = 0;
    *broken = false;
    while (n - pos >= 4) {
        int32_t size = static_cast<int32_t>(
            static_cast<uint32_t>(p[pos]) | static_cast<uint32_t>(p[pos + 1]) << 8 |
            static_cast<uint32_t>(p[pos + 2]) << 16 | static_cast<uint32_t>(p[pos + 3]) << 24);
        if (size < 4) {
            *broken = true;
            break;
        }
        if (static_cast<size_t>(size) > n - pos) {
            break;
        }
        out.emplace_back(reinterpret_cast<const char*>(p + pos + 4), static_cast<size_t>(size) - 4);
        pos += static_cast<size_t>(size);
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > static_cast<size_t>(LIMIT)) {
        return 0;
    }
    size_t chunk = data[0] % 17 + 1;
    const uint8_t* stream = data + 1;
    size_t n = size - 1;
    bool expectBroken = false;
    std::vector<std::string> expected = reference(stream, n, &expectBroken);

    StreamBuffer sb(LIMIT, 1024);
    SizeHeaderCapsulator capsulator(&sb);
    std::vector<std::string> got;
    bool broken = false;
    for (size_t pos = 0; pos < n && !broken; pos += chunk) {
        size_t len = n - pos < chunk ? n - pos : chunk;
        if (!sb.write(Binary(stream + pos, static_cast<int>(len)))) {
            std::abort(); // the whole input fits under the limit
        }
        Binary packet;
        while (capsulator.readPacket(&packet)) {
            got.emplace_back(packet.data(), static_cast<size_t>(packet.length()));
        }
        broken = capsulator.hasBrokenHeader();
    }
    if (got != expected || broken != expectBroken) {
        std::abort();
    }
    return 0;
}
