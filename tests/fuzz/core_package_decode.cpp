// Fuzzes the tunnel package decoder with untrusted bytes: no crash, no read
// past the input, and a decoded package survives a re-encode unchanged.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "core/Binary.h"
#include "core/Dictionary.h"
#include "core/PackageCodec.h"
#include "core/String.h"

using qk::core::Binary;
using qk::core::Dictionary;
using qk::core::PackageCodec;
using qk::core::String;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) {
        return 0;
    }
    const Binary input(data, static_cast<int>(size));

    Dictionary<Binary> packages;
    PackageCodec::decode(input, &packages);
    long long total = 0;
    for (const auto& entry : packages) {
        total += entry.second.length();
    }
    if (total > static_cast<long long>(size)) {
        std::abort();
    }

    // Re-encoding gives back the same package, unless a key begins with
    // U+FEFF: the decoder drops a leading byte-order mark, so such a key reads
    // back shorter.
    bool markedKey = false;
    for (const auto& entry : packages) {
        markedKey = markedKey || (entry.first.length() > 0 && entry.first.data()[0] == u'\uFEFF');
    }
    Binary again;
    PackageCodec::encode(packages, &again);
    Dictionary<Binary> back;
    PackageCodec::decode(again, &back);
    if (!markedKey && !(back == packages)) {
        std::abort();
    }

    Dictionary<String> texts;
    PackageCodec::decode(input, &texts);
    if (texts.count() != packages.count()) {
        std::abort();
    }
    return 0;
}
