/*
 * Gives access to the values and sub-keys of one registry key through short-lived RegistryKey
 * objects. Each operation splits the stored path into hive and sub-key, opens the key for reading
 * or writing, and does its work only if that succeeded. Raw value bytes become typed values in
 * decodeValue, while setString lays text out in the byte order decodeValue reads.
 */
#include "webtask/util/WinReg.h"

#include <cstdint>

namespace webtask {

using qk::core::Any;
using qk::core::Array;
using qk::core::Binary;
using qk::core::String;

namespace {

struct HiveName {
    const char16_t* name;
    RegistryHive hive;
};

constexpr HiveName HIVES[] = {
    {u"HKEY_CLASSES_ROOT", RegistryHive::CLASSES_ROOT},
    {u"HKEY_CURRENT_USER", RegistryHive::CURRENT_USER},
    {u"HKEY_LOCAL_MACHINE", RegistryHive::LOCAL_MACHINE},
    {u"HKEY_USERS", RegistryHive::USERS},
    {u"HKEY_CURRENT_CONFIG", RegistryHive::CURRENT_CONFIG},
};

// The first count bytes of data as a little-endian number; 0 when fewer came.
uint64_t _littleEndian(const Binary& data, int count) {
    if (data.length() < count) {
        return 0;
    }
    uint64_t value = 0;
    // Starts at the highest byte, so 01 02 00 00 gives 0x0201, or 513. The unsigned cast keeps
    // bytes from 0x80 up from being sign-extended over the others.
    for (int i = count - 1; i >= 0; --i) {
        value = (value << 8) | static_cast<unsigned char>(data.data()[i]);
    }
    return value;
}

} // namespace

WinReg::WinReg(const String& path) : m_path(path) {}

WinReg::~WinReg() = default;

RegistryHive WinReg::hiveOf(const String& path) {
    const String hive = path.substringBefore(u'\\').toUpper();
    for (const HiveName& entry : HIVES) {
        if (hive == entry.name) {
            return entry.hive;
        }
    }
    return RegistryHive::NONE;
}

String WinReg::subKeyOf(const String& path) {
    return path.substringAfter(u'\\');
}

Any WinReg::decodeValue(int type, const Binary& data) {
    switch (type) {
    case TYPE_SZ:
    case TYPE_EXPAND_SZ:
    case TYPE_MULTI_SZ:
    case TYPE_RESOURCE_LIST: {
        String text;
        // Pairs bytes low first, so 41 00 42 00 reads as "AB"; an odd last byte is dropped.
        for (int i = 0; i + 1 < data.length(); i += 2) {
            const char16_t unit = static_cast<char16_t>(static_cast<unsigned char>(data.data()[i]) |
                                                        static_cast<unsigned char>(data.data()[i + 1]) << 8);
            // For TYPE_MULTI_SZ this means only the first string of the list is returned.
            if (unit == 0) {
                break;
            }
            text.append(unit);
        }
        return Any(text);
    }
    case TYPE_BINARY:
        return Any(data);
    case TYPE_DWORD:
        // The number is reinterpreted as signed: FF FF FF FF comes out as -1.
        return Any(static_cast<int>(static_cast<uint32_t>(_littleEndian(data, 4))));
    case TYPE_QWORD:
        return Any(static_cast<long long>(_littleEndian(data, 8)));
    default:
        return Any();
    }
}

// An unknown hive name is passed on as NONE, which RegistryKey refuses to open.
bool WinReg::_open(RegistryKey* key, bool write) const {
    return key->open(hiveOf(m_path), subKeyOf(m_path), write);
}

void WinReg::_enumNames(Array<String>* names, bool values) const {
    if (names == nullptr) {
        return;
    }
    names->clear();
    // Local to the call, so its destructor closes the key on every return path.
    RegistryKey key;
    if (!_open(&key, false)) {
        return;
    }
    String name;
    for (int index = 0;; ++index) {
        const bool found =
            values ? key.enumValue(index, MAX_KEY_NAME, &name) : key.enumKey(index, MAX_KEY_NAME, &name);
        // The end of the list and a failed read look the same here; names gathered so far are
        // kept.
        if (!found) {
            break;
        }
        names->append(name);
    }
}

void WinReg::enumKeys(Array<String>* names) {
    _enumNames(names, false);
}

void WinReg::enumValues(Array<String>* names) {
    _enumNames(names, true);
}

Any WinReg::getValue(const String& name) {
    RegistryKey key;
    if (!_open(&key, false)) {
        return Any();
    }
    int type = 0;
    Binary data;
    // A value longer than MAX_VALUE_BYTES fails here and gives an empty result, not a truncated
    // one.
    if (!key.queryValue(name, MAX_VALUE_BYTES, &type, &data)) {
        return Any();
    }
    return decodeValue(type, data);
}

bool WinReg::setString(const String& name, const String& value) {
    RegistryKey key;
    if (!_open(&key, true)) {
        return false;
    }
    Binary data;
    data.reserve(value.length() * 2);
    // Low byte first: 'A' (0x0041) is written as 41 00.
    for (int i = 0; i < value.length(); ++i) {
        data.append(static_cast<char>(value.data()[i] & 0xFF));
        data.append(static_cast<char>(value.data()[i] >> 8));
    }
    return key.setValue(name, TYPE_SZ, data);
}

bool WinReg::remove(const String& name) {
    RegistryKey key;
    // The deletion is tried only once the key is open for writing.
    return _open(&key, true) && key.deleteValue(name);
}

} // namespace webtask
