// Feeds arbitrary bytes to the response side of the HTTP client channel, in
// pieces whose sizes come from the input itself, then ends the connection.

#include <cstddef>
#include <cstdint>

#include "core/Binary.h"
#include "core/io/StreamBuffer.h"
#include "net/channel/HttpResponse.h"
#include "net/channel/HttpResponseReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) {
        return 0;
    }
    // The first byte picks the piece size (every split pattern gets tried)
    // and whether the responses answer a CONNECT.
    const size_t piece = 1 + data[0] % 64;
    const bool connect = (data[0] & 0x80) != 0;
    const char* bytes = reinterpret_cast<const char*>(data + 1);
    size_t left = size - 1;

    qk::core::StreamBuffer buffer(1 << 20, 10240);
    qk::net::HttpResponseReader reader(1 << 20);
    if (connect) {
        reader.setRequestMethod(qk::core::String(u"CONNECT"));
    }
    int delivered = 0;
    auto deliver = [&delivered](qk::net::HttpResponse& response) {
        ++delivered;
        // Touch what a client reads.
        (void)response.header(qk::core::String(u"Content-Length")).toInt();
        (void)response.body.length();
    };
    while (left > 0) {
        const size_t n = left < piece ? left : piece;
        if (!buffer.write(qk::core::Binary(bytes, static_cast<int>(n)))) {
            reader.breakStream();
            break;
        }
        if (!reader.parse(&buffer, deliver)) {
            break;
        }
        bytes += n;
        left -= n;
    }
    reader.finish(&buffer, deliver);
    return 0;
}
