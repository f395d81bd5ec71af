// Parses arbitrary text as a URL and a query, and checks that percent-encoding
// round-trips every byte string.

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "core/Binary.h"
#include "core/Dictionary.h"
#include "core/String.h"
#include "net/URL.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const qk::core::Binary bytes(data, static_cast<int>(size));
    const qk::core::String text = bytes.toString();

    const qk::net::URL url(text);
    const qk::core::String joined = url.toString();
    // Every part comes from the text, so the parts never add up to more.
    if (joined.length() > text.length()) {
        std::abort();
    }
    (void)qk::net::URL::parseQuery(url.query);
    (void)qk::net::URL::decode(text);

    if (!(qk::net::URL::decode(qk::net::URL::encode(bytes)) == bytes)) {
        std::abort();
    }
    qk::core::Dictionary<qk::core::String> params = qk::net::URL::parseQuery(text);
    (void)qk::net::URL::buildQuery(params);
    return 0;
}
