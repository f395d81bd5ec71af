#include "core/Charset.h"

#include "core/Binary.h"
#include "core/String.h"
#include "core/platform/CodePage.h"

namespace qk::core {

bool Charset::isUtf8(const Binary& bytes) {
    return platform::isWellFormedUtf8(bytes.data(), bytes.length());
}

bool Charset::decode(const Binary& bytes, const char* charset, String* out) {
    if (out == nullptr) {
        return false;
    }
    String text;
    // One unit a byte at most (a four-byte sequence gives two), plus the
    // terminator.
    text.setLength(bytes.length() + 1);
    const int count =
        platform::charsetToWideChar(charset, bytes.data(), bytes.length(), text.data(), bytes.length() + 2);
    if (count == 0) {
        return false;
    }
    text.setLength(count - 1);
    out->swap(text);
    return true;
}

} // namespace qk::core
