#include "core/PackageCodec.h"

#include <cstdint>
#include <cstring>
#include <utility>

namespace qk::core {

namespace {

// 56026 as a little-endian int32.
constexpr unsigned char MAGIC[4] = {0xDA, 0xDA, 0x00, 0x00};
constexpr int MAGIC_VALUE = 56026;
constexpr int LENGTH_SIZE = 4;
static_assert(PackageCodec::ENTRY_OVERHEAD == sizeof MAGIC + 1 + LENGTH_SIZE);

int readInt32LE(const char* bytes) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes);
    uint32_t v = static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
                 (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
    return static_cast<int>(v);
}

void writeInt32LE(char* out, int value) {
    uint32_t v = static_cast<uint32_t>(value);
    for (int i = 0; i < LENGTH_SIZE; ++i) {
        out[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
    }
}

// From about this size the C library's memcpy copies with "rep movsb", which
// suffers most from the distance below; shorter copies are not slowed.
constexpr int LONG_COPY = 2048;
// A destination less than a cache line ahead of its source, counted modulo the
// 4 KiB page, makes each load wait for stores to an address that looks the
// same to the processor (4 KiB aliasing).
constexpr std::uintptr_t PAGE = 4096;
constexpr std::uintptr_t SHORT_DISTANCE = 64;

// Copies a value out of its frame. A value read from a frame usually gets the
// heap block right after the frame's, so its destination sits a few bytes ahead
// of its source modulo 4 KiB; memcpy then runs 10 to 30 times slower on some
// processors (an 8 KiB value took 3 us instead of 0.1 us). Copying such a value
// from its end means no load follows a recent store to the same page offset.
void copyValue(char* to, const char* from, int n) {
    const auto distance =
        (reinterpret_cast<std::uintptr_t>(to) - reinterpret_cast<std::uintptr_t>(from)) % PAGE;
    if (n < LONG_COPY || distance == 0 || distance >= SHORT_DISTANCE) {
        std::memcpy(to, from, static_cast<size_t>(n));
        return;
    }
    constexpr int BLOCK = 64;
    int at = n;
    while (at >= BLOCK) {
        at -= BLOCK;
        std::memcpy(to + at, from + at, BLOCK);
    }
    std::memcpy(to, from, static_cast<size_t>(at));
}

} // namespace

void PackageCodec::encode(const Dictionary<Binary>& dict, Binary* out) {
    if (out == nullptr) {
        return;
    }
    out->clear();
    append(dict, out);
}

void PackageCodec::append(const Dictionary<Binary>& dict, Binary* out) {
    if (out == nullptr) {
        return;
    }
    for (const auto& entry : dict) {
        _writeEntry(out, entry.first.toBinary(), entry.second);
    }
}

void PackageCodec::encode(const Dictionary<String>& dict, Binary* out) {
    if (out == nullptr) {
        return;
    }
    out->clear();
    for (const auto& entry : dict) {
        _writeEntry(out, entry.first.toBinary(), entry.second.toBinary());
    }
}

template <typename T, typename Convert>
void PackageCodec::_decode(const char* bytes, int size, Dictionary<T>* out, Convert convert) {
    if (out == nullptr) {
        return;
    }
    out->clear();
    Binary key;
    Binary value;
    int offset = 0;
    EntryView entry{};
    while (nextEntry(bytes, size, &offset, &entry)) {
        key.assign(entry.key, entry.keyLength);
        value.clear();
        value.setLength(entry.valueLength);
        copyValue(value.data(), entry.value, entry.valueLength);
        (*out)[key.toString()] = convert(value);
    }
}

void PackageCodec::decode(const Binary& data, Dictionary<Binary>* out) {
    decode(data.data(), data.length(), out);
}

void PackageCodec::decode(const char* data, int length, Dictionary<Binary>* out) {
    _decode(data, length, out, [](Binary& value) { return std::move(value); });
}

void PackageCodec::decode(const Binary& data, Dictionary<String>* out) {
    _decode(data.data(), data.length(), out, [](Binary& value) { return value.toString(); });
}

void PackageCodec::writeEntryHead(char* out, const char* key, int keyLength, int valueLength) {
    std::memcpy(out, MAGIC, sizeof MAGIC);
    if (keyLength > 0) {
        std::memcpy(out + sizeof MAGIC, key, static_cast<size_t>(keyLength));
    }
    out[sizeof MAGIC + keyLength] = '\0';
    writeInt32LE(out + sizeof MAGIC + keyLength + 1, valueLength);
}

void PackageCodec::_writeEntry(Binary* out, const Binary& key, const Binary& value) {
    int at = out->length();
    out->setLength(at + ENTRY_OVERHEAD + key.length());
    writeEntryHead(out->data() + at, key.data(), key.length(), value.length());
    out->append(value);
}

bool PackageCodec::nextEntry(const char* data, int length, int* offset, EntryView* entry) {
    const int at = *offset;
    if (at < 0 || length - at < 4 || readInt32LE(data + at) != MAGIC_VALUE) {
        return false;
    }
    const int keyStart = at + 4;
    const void* zero = std::memchr(data + keyStart, 0, static_cast<size_t>(length - keyStart));
    if (zero == nullptr) {
        return false;
    }
    const int keyEnd = static_cast<int>(static_cast<const char*>(zero) - data);
    const int lengthAt = keyEnd + 1;
    if (length - lengthAt < LENGTH_SIZE) {
        return false;
    }
    const int valueLength = readInt32LE(data + lengthAt);
    const int valueAt = lengthAt + LENGTH_SIZE;
    // Compared as the bytes left, so a hostile length near 2^31 cannot overflow.
    if (valueLength < 0 || length - valueAt < valueLength) {
        return false;
    }
    *entry = EntryView{data + keyStart, keyEnd - keyStart, data + valueAt, valueLength};
    *offset = valueAt + valueLength;
    return true;
}

} // namespace qk::core
