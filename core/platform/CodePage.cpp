/*
 * Converts between UTF-16 units and bytes in UTF-8 or a legacy charset. The public converters cut
 * the input at its first NUL, pick a codec by charset name and pass the work to the UTF-8 code
 * here or to iconv. The legacy charset is the override set by setLegacyCharset, guarded by a
 * mutex, or else the one of the user's locale. Both codecs share one contract: the result counts
 * the terminator, and 0 means failure, after which dst may hold partial, unterminated output.
 */
#include "core/platform/CodePage.h"

#include <bit>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <string_view>

#include <iconv.h>
#include <langinfo.h>
#include <locale.h>

namespace qk::core::platform {

namespace {

// The byte order is named because plain "UTF-16" lets iconv expect or write a byte order mark.
static_assert(std::endian::native == std::endian::little, "char16_t units are handed to iconv as UTF-16LE");
constexpr const char* UNIT_CHARSET = "UTF-16LE";
constexpr char16_t REPLACEMENT = 0xFFFD;

// ---- UTF-8, our own codec -------------------------------------------------

int unitsBeforeZero(const char16_t* src, int n) {
    for (int i = 0; i < n; ++i) {
        if (src[i] == 0) {
            return i;
        }
    }
    return n;
}

int bytesBeforeZero(const char* src, int n) {
    const void* zero = std::memchr(src, 0, static_cast<std::size_t>(n));
    return zero == nullptr ? n : static_cast<int>(static_cast<const char*>(zero) - src);
}

// Each maximal ill-formed subsequence becomes one U+FFFD (the Unicode
// recommendation): overlong forms, surrogates and values past U+10FFFF are
// ill-formed, and a byte that breaks a sequence starts the next one.
int decodeUtf8(const unsigned char* s, int n, char16_t* dst, int dstCapacity) {
    int out = 0;
    // With dstCapacity 1 the room is 0: empty input still succeeds and returns 1, while any
    // character fails.
    int room = dstCapacity - 1; // units before the terminator
    int i = 0;
    while (i < n) {
        unsigned b = s[i];
        if (b < 0x80) {
            if (out >= room) {
                return 0;
            }
            dst[out++] = static_cast<char16_t>(b);
            ++i;
            continue;
        }
        int follow;
        // The range allowed for the next byte. The lead byte may narrow it for the second byte
        // only; the loop below widens it again for the rest.
        unsigned low = 0x80, high = 0xBF, value;
        if (b >= 0xC2 && b <= 0xDF) {
            follow = 1;
            value = b & 0x1F;
        } else if (b >= 0xE0 && b <= 0xEF) {
            follow = 2;
            value = b & 0x0F;
            if (b == 0xE0) {
                // E0 80..9F would encode values below U+0800, which have a shorter form.
                low = 0xA0;
            } else if (b == 0xED) {
                // ED A0..BF would encode the surrogates D800..DFFF.
                high = 0x9F;
            }
        } else if (b >= 0xF0 && b <= 0xF4) {
            follow = 3;
            value = b & 0x07;
            if (b == 0xF0) {
                // F0 80..8F would encode values below U+10000.
                low = 0x90;
            } else if (b == 0xF4) {
                // F4 90 and above would pass U+10FFFF.
                high = 0x8F;
            }
        } else {
            // 80..C1 and F5..FF start no sequence. With no byte to follow, each is replaced alone,
            // so C0 80 gives two U+FFFD.
            follow = 0;
            value = REPLACEMENT;
        }
        int j = i + 1;
        bool good = follow > 0;
        for (int k = 0; k < follow; ++k, ++j) {
            // On a break j stays at the offending byte, which is then decoded afresh: E2 82 41
            // gives U+FFFD and "A".
            if (j >= n || s[j] < low || s[j] > high) {
                good = false;
                break;
            }
            // Six payload bits per byte: E2 82 AC starts with 2, becomes 0x82 and ends as 0x20AC.
            value = (value << 6) | (s[j] & 0x3F);
            low = 0x80;
            high = 0xBF;
        }
        if (!good) {
            value = REPLACEMENT;
        }
        i = j;
        if (value >= 0x10000) {
            // Both halves must fit, so a pair is never split at the end of the room.
            if (out + 1 >= room) {
                return 0;
            }
            // U+1F600 leaves 0xF600: the upper ten bits 0x3D give D83D, the lower ten 0x200 give
            // DE00.
            value -= 0x10000;
            dst[out++] = static_cast<char16_t>(0xD800 + (value >> 10));
            dst[out++] = static_cast<char16_t>(0xDC00 + (value & 0x3FF));
        } else {
            if (out >= room) {
                return 0;
            }
            dst[out++] = static_cast<char16_t>(value);
        }
    }
    dst[out] = 0;
    return out + 1;
}

// Each unit below U+0800 takes one or two bytes, a surrogate pair four and the rest three; a
// character is written whole or the call fails. The caller guarantees dstCapacity of at least 1,
// since the terminator is stored unchecked.
int encodeUtf8(const char16_t* src, int n, char* dst, int dstCapacity) {
    int out = 0;
    int room = dstCapacity - 1;
    for (int i = 0; i < n; ++i) {
        unsigned u = src[i];
        if (u < 0x80) {
            if (out >= room) {
                return 0;
            }
            dst[out++] = static_cast<char>(u);
            continue;
        }
        if (u < 0x800) {
            if (out + 2 > room) {
                return 0;
            }
            // U+00E9 gives C3 A9.
            dst[out++] = static_cast<char>(0xC0 | (u >> 6));
            dst[out++] = static_cast<char>(0x80 | (u & 0x3F));
            continue;
        }
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < n && src[i + 1] >= 0xDC00 && src[i + 1] <= 0xDFFF) {
            // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600, written as F0 9F 98 80.
            unsigned cp = 0x10000 + ((u - 0xD800) << 10) + (src[i + 1] - 0xDC00u);
            ++i;
            if (out + 4 > room) {
                return 0;
            }
            dst[out++] = static_cast<char>(0xF0 | (cp >> 18));
            dst[out++] = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            dst[out++] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            dst[out++] = static_cast<char>(0x80 | (cp & 0x3F));
            continue;
        }
        if (u >= 0xD800 && u <= 0xDFFF) {
            // Goes on to the three-byte form below and comes out as EF BF BD.
            u = REPLACEMENT; // a surrogate without its partner
        }
        if (out + 3 > room) {
            return 0;
        }
        dst[out++] = static_cast<char>(0xE0 | (u >> 12));
        dst[out++] = static_cast<char>(0x80 | ((u >> 6) & 0x3F));
        dst[out++] = static_cast<char>(0x80 | (u & 0x3F));
    }
    dst[out] = 0;
    return out + 1;
}

// ---- the locale charset ---------------------------------------------------

std::mutex g_charsetLock;
// Read and written only under g_charsetLock.
std::string g_charsetOverride; // empty: the locale's

std::string localeCharset() {
    // Read once: the user's LC_CTYPE from the environment, without changing
    // the process locale that Qt and the C library use.
    static const std::string charset = [] {
        std::string name;
        locale_t locale = newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(0));
        if (locale == static_cast<locale_t>(0)) {
            locale = newlocale(LC_CTYPE_MASK, "C", static_cast<locale_t>(0));
        }
        if (locale != static_cast<locale_t>(0)) {
            const char* codeset = nl_langinfo_l(CODESET, locale);
            if (codeset != nullptr) {
                name = codeset;
            }
            freelocale(locale);
        }
        // The fallback is a name that usesUtf8Codec accepts, so without a known locale charset the
        // text goes through the UTF-8 codec.
        return name.empty() ? std::string("ANSI_X3.4-1968") : name;
    }();
    return charset;
}

bool sameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    // Folds ASCII letters by hand, so the result does not depend on the process locale.
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i] >= 'a' && a[i] <= 'z' ? static_cast<char>(a[i] - 32) : a[i];
        char y = b[i] >= 'a' && b[i] <= 'z' ? static_cast<char>(b[i] - 32) : b[i];
        if (x != y) {
            return false;
        }
    }
    return true;
}

// The C locale's ASCII is served by UTF-8 too: its characters are the same
// bytes, and anything beyond them survives instead of becoming "?".
bool usesUtf8Codec(const std::string& charset) {
    return sameName(charset, "UTF-8") || sameName(charset, "UTF8") || sameName(charset, "ANSI_X3.4-1968") ||
           sameName(charset, "ASCII") || sameName(charset, "US-ASCII");
}

// One converter per call: iconv descriptors carry state and are not shared
// between threads.
class Converter {
public:
    Converter(const char* to, const char* from) : m_handle(iconv_open(to, from)) {}
    ~Converter() {
        if (valid()) {
            iconv_close(m_handle);
        }
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    // iconv_open reports failure as -1, not as null, so a null test would miss it.
    bool valid() const { return m_handle != reinterpret_cast<iconv_t>(-1); }
    iconv_t handle() const { return m_handle; }

private:
    iconv_t m_handle;
};

// iconv moves in and out and lowers both counts as it converts, also when it stops on an error.
// Each round can therefore repair the spot where it stopped and call again with the same
// variables.
int decodeLegacy(const std::string& charset, const char* src, int n, char16_t* dst, int dstCapacity) {
    Converter converter(UNIT_CHARSET, charset.c_str());
    if (!converter.valid() || dstCapacity < 1) {
        return 0;
    }
    char* in = const_cast<char*>(src);
    std::size_t inLeft = static_cast<std::size_t>(n);
    char* out = reinterpret_cast<char*>(dst);
    // iconv counts bytes, not units, and one unit is held back for the terminator: a capacity of
    // 10 leaves 18 bytes.
    std::size_t outLeft = static_cast<std::size_t>(dstCapacity - 1) * sizeof(char16_t);
    auto replace = [&]() {
        if (outLeft < sizeof(char16_t)) {
            return false;
        }
        char16_t unit = REPLACEMENT;
        std::memcpy(out, &unit, sizeof unit);
        out += sizeof unit;
        outLeft -= sizeof unit;
        return true;
    };
    while (inLeft > 0) {
        // Any result but -1 means the whole input was consumed.
        if (iconv(converter.handle(), &in, &inLeft, &out, &outLeft) != static_cast<std::size_t>(-1)) {
            break;
        }
        if (errno == EILSEQ) {
            // A byte the charset cannot start a character with: replace it
            // and go on with the next one.
            if (!replace()) {
                return 0;
            }
            ++in;
            --inLeft;
        } else if (errno == EINVAL) {
            // A character cut off by the end of the input.
            if (!replace()) {
                return 0;
            }
            // The remaining bytes all belong to the cut character, so one replacement stands for
            // them together.
            break;
        } else {
            return 0; // E2BIG: the caller's room is too small
        }
    }
    int units = static_cast<int>((out - reinterpret_cast<char*>(dst)) / sizeof(char16_t));
    dst[units] = 0;
    return units + 1;
}

// The counterpart of decodeLegacy, but its cursor is counted in units, so that the repair step can
// look at whole UTF-16 characters. A charset name iconv does not know gives 0.
int encodeLegacy(const std::string& charset, const char16_t* src, int n, char* dst, int dstCapacity) {
    Converter converter(charset.c_str(), UNIT_CHARSET);
    if (!converter.valid() || dstCapacity < 1) {
        return 0;
    }
    const char16_t* unit = src;
    const char16_t* end = src + n;
    char* out = dst;
    std::size_t outLeft = static_cast<std::size_t>(dstCapacity - 1);
    while (unit < end) {
        char* in = reinterpret_cast<char*>(const_cast<char16_t*>(unit));
        std::size_t inLeft = static_cast<std::size_t>(end - unit) * sizeof(char16_t);
        std::size_t done = iconv(converter.handle(), &in, &inLeft, &out, &outLeft);
        // iconv leaves in at the first character it could not convert, and everything before it is
        // already in dst.
        unit = reinterpret_cast<const char16_t*>(in);
        if (done != static_cast<std::size_t>(-1)) {
            break;
        }
        // What remains is mainly E2BIG, where dst is too small; replacing a character would not
        // help.
        if (errno != EILSEQ && errno != EINVAL) {
            return 0;
        }
        // A character the charset lacks, or a surrogate without its partner:
        // the default character, then on after the whole character.
        if (outLeft < 1) {
            return 0;
        }
        *out++ = '?';
        --outLeft;
        // A pair is one character and must give one "?". Skipping only its first half would leave
        // a lone surrogate, which would add a second one.
        bool pair =
            unit + 1 < end && *unit >= 0xD800 && *unit <= 0xDBFF && unit[1] >= 0xDC00 && unit[1] <= 0xDFFF;
        unit += pair ? 2 : 1;
    }
    // Flush a stateful charset's shift back to the initial state.
    if (iconv(converter.handle(), nullptr, nullptr, &out, &outLeft) == static_cast<std::size_t>(-1)) {
        // The shift bytes need room too, so a text whose characters all fitted can still fail
        // here.
        return 0;
    }
    int bytes = static_cast<int>(out - dst);
    dst[bytes] = 0;
    return bytes + 1;
}

} // namespace

// Null or an empty name returns to the locale's charset. The name is not checked here: one that
// iconv does not know makes later legacy conversions of non-empty text return 0.
void setLegacyCharset(const char* charset) {
    std::lock_guard<std::mutex> guard(g_charsetLock);
    g_charsetOverride = charset == nullptr ? std::string() : std::string(charset);
}

// Returns a copy, so a caller keeps a stable name while another thread changes the override. The
// locale lookup runs outside the lock; its static is initialized once even when threads race.
std::string legacyCharset() {
    {
        std::lock_guard<std::mutex> guard(g_charsetLock);
        if (!g_charsetOverride.empty()) {
            return g_charsetOverride;
        }
    }
    return localeCharset();
}

namespace {

// Whether our UTF-8 codec converts n units or bytes in codePage; when not,
// *charset receives the iconv name of the locale charset that does. Nothing
// to convert needs no charset.
bool usesOwnCodec(CodePage codePage, int n, std::string* charset) {
    // Leaves *charset untouched; the callers do not read it in this case.
    if (codePage == CodePage::UTF8 || n == 0) {
        return true;
    }
    *charset = legacyCharset();
    return usesUtf8Codec(*charset);
}

} // namespace

int multiByteToWideChar(CodePage codePage, const char* src, int srcLength, char16_t* dst, int dstCapacity) {
    if (dst == nullptr || dstCapacity < 1) {
        return 0;
    }
    // A length of zero or less means empty input, not "up to the NUL". A null src also becomes n =
    // 0, so it is never read, and the result is a lone terminator and 1.
    int n = src == nullptr || srcLength <= 0 ? 0 : bytesBeforeZero(src, srcLength);
    std::string charset;
    if (usesOwnCodec(codePage, n, &charset)) {
        return decodeUtf8(reinterpret_cast<const unsigned char*>(src), n, dst, dstCapacity);
    }
    return decodeLegacy(charset, src, n, dst, dstCapacity);
}

int charsetToWideChar(const char* charset, const char* src, int srcLength, char16_t* dst, int dstCapacity) {
    if (dst == nullptr || dstCapacity < 1 || charset == nullptr) {
        return 0;
    }
    int n = src == nullptr || srcLength <= 0 ? 0 : bytesBeforeZero(src, srcLength);
    // The name given here decides alone; neither the override nor the locale is asked.
    if (n == 0 || usesUtf8Codec(charset)) {
        return decodeUtf8(reinterpret_cast<const unsigned char*>(src), n, dst, dstCapacity);
    }
    return decodeLegacy(charset, src, n, dst, dstCapacity);
}

// Applies the same byte ranges as decodeUtf8, so a text accepted here decodes without a
// replacement. Unlike the converters it does not stop at a NUL, which counts as an ordinary ASCII
// byte. A length of zero or less is well formed, and src is not read then.
bool isWellFormedUtf8(const char* src, int srcLength) {
    const auto* s = reinterpret_cast<const unsigned char*>(src);
    int i = 0;
    while (i < srcLength) {
        const unsigned b = s[i];
        if (b < 0x80) {
            ++i;
            continue;
        }
        int follow = 0;
        unsigned low = 0x80;
        unsigned high = 0xBF;
        if (b >= 0xC2 && b <= 0xDF) {
            follow = 1;
        } else if (b >= 0xE0 && b <= 0xEF) {
            follow = 2;
            low = b == 0xE0 ? 0xA0 : 0x80;
            high = b == 0xED ? 0x9F : 0xBF;
        } else if (b >= 0xF0 && b <= 0xF4) {
            follow = 3;
            low = b == 0xF0 ? 0x90 : 0x80;
            high = b == 0xF4 ? 0x8F : 0xBF;
        } else {
            return false;
        }
        for (int k = 1; k <= follow; ++k) {
            // The length is tested first, so a sequence cut off by the end fails without reading
            // past it.
            if (i + k >= srcLength || s[i + k] < low || s[i + k] > high) {
                return false;
            }
            low = 0x80;
            high = 0xBF;
        }
        i += follow + 1;
    }
    return true;
}

// Follows multiByteToWideChar in the other direction, with the same rules for null, empty and NUL.
// Characters that a legacy charset lacks become "?", while UTF-8 only replaces lone surrogates,
// with U+FFFD.
int wideCharToMultiByte(CodePage codePage, const char16_t* src, int srcLength, char* dst, int dstCapacity) {
    if (dst == nullptr || dstCapacity < 1) {
        return 0;
    }
    int n = src == nullptr || srcLength <= 0 ? 0 : unitsBeforeZero(src, srcLength);
    std::string charset;
    if (usesOwnCodec(codePage, n, &charset)) {
        return encodeUtf8(src, n, dst, dstCapacity);
    }
    return encodeLegacy(charset, src, n, dst, dstCapacity);
}

} // namespace qk::core::platform
