#include "core/PackageCodec.h"

#include <cstdint>
#include <cstring>
#include <utility>

namespace qk::core {

namespace {

// 56026 as a little-endian int32.
constexpr unsigned char kMagic[4] = {0xDA, 0xDA, 0x00, 0x00};
constexpr int kMagicValue = 56026;
constexpr int kLengthSize = 4;

int readInt32LE(const unsigned char* p) {
    uint32_t v = static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
                 (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
    return static_cast<int>(v);
}

void appendInt32LE(Binary* out, int value) {
    uint32_t v = static_cast<uint32_t>(value);
    const char bytes[4] = {static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF),
                           static_cast<char>((v >> 16) & 0xFF), static_cast<char>((v >> 24) & 0xFF)};
    out->append(bytes, 4);
}

} // namespace

void PackageCodec::encode(const Dictionary<Binary>& dict, Binary* out) {
    if (out == nullptr) {
        return;
    }
    out->clear();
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

void PackageCodec::decode(const Binary& data, Dictionary<Binary>* out) {
    if (out == nullptr) {
        return;
    }
    out->clear();
    Binary key;
    Binary value;
    int offset = 0;
    int consumed = 0;
    while (_readEntry(data, offset, &key, &value, &consumed)) {
        (*out)[key.toString()] = std::move(value);
        offset += consumed;
    }
}

void PackageCodec::decode(const Binary& data, Dictionary<String>* out) {
    if (out == nullptr) {
        return;
    }
    out->clear();
    Binary key;
    Binary value;
    int offset = 0;
    int consumed = 0;
    while (_readEntry(data, offset, &key, &value, &consumed)) {
        (*out)[key.toString()] = value.toString();
        offset += consumed;
    }
}

void PackageCodec::_writeEntry(Binary* out, const Binary& key, const Binary& value) {
    out->append(kMagic, sizeof kMagic);
    out->append(key);
    out->append('\0');
    appendInt32LE(out, value.length());
    out->append(value);
}

bool PackageCodec::_readEntry(const Binary& data, int offset, Binary* key, Binary* value, int* consumed) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(data.data());
    const int size = data.length();
    if (offset < 0 || size - offset < 4 || readInt32LE(bytes + offset) != kMagicValue) {
        return false;
    }
    const int keyStart = offset + 4;
    const void* zero = std::memchr(bytes + keyStart, 0, static_cast<size_t>(size - keyStart));
    if (zero == nullptr) {
        return false;
    }
    const int keyEnd = static_cast<int>(static_cast<const unsigned char*>(zero) - bytes);
    const int lengthAt = keyEnd + 1;
    if (size - lengthAt < kLengthSize) {
        return false;
    }
    const int valueLength = readInt32LE(bytes + lengthAt);
    const int valueAt = lengthAt + kLengthSize;
    // Compared as the bytes left, so a hostile length near 2^31 cannot overflow.
    if (valueLength < 0 || size - valueAt < valueLength) {
        return false;
    }
    key->assign(bytes + keyStart, keyEnd - keyStart);
    value->assign(bytes + valueAt, valueLength);
    *consumed = valueAt + valueLength - offset;
    return true;
}

} // namespace qk::core
