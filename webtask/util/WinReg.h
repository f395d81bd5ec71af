#pragma once

#include "core/Any.h"
#include "core/Array.h"
#include "core/Binary.h"
#include "core/String.h"
#include "webtask/util/RegistryKey.h"

namespace webtask {

// Reads one key of the system registry, named by its full path: a hive name,
// "\" and the sub-key path (HKEY_LOCAL_MACHINE\SOFTWARE\JavaSoft\...). Each
// operation opens the key anew through its 64-bit view and closes it before
// it returns. Failures are silent: an empty list, an empty value, false. On
// this system there is no registry, so every open fails; the path rules and
// the value conversion stand as they are for any registry behind RegistryKey.
// Holds no lock; GUI thread.
class WinReg {
public:
    // Value types as the registry numbers them.
    static constexpr int TYPE_SZ = 1;
    static constexpr int TYPE_EXPAND_SZ = 2;
    static constexpr int TYPE_BINARY = 3;
    static constexpr int TYPE_DWORD = 4;
    static constexpr int TYPE_MULTI_SZ = 7;
    static constexpr int TYPE_RESOURCE_LIST = 8;
    static constexpr int TYPE_QWORD = 11;
    // Units of a sub-key name and bytes of a value that a read takes at most.
    static constexpr int MAX_KEY_NAME = 260;
    static constexpr int MAX_VALUE_BYTES = 1024;

    // Stores the path; opens nothing.
    explicit WinReg(const qk::core::String& path);
    virtual ~WinReg();

    // The names of the direct sub-keys in the registry's order; the list is
    // emptied first. A null list does nothing.
    void enumKeys(qk::core::Array<qk::core::String>* names);
    // One value converted by decodeValue; an empty name reads the key's
    // default value. Empty when the key or the value cannot be read.
    qk::core::Any getValue(const qk::core::String& name);
    // A text value, stored without a terminating NUL.
    bool setString(const qk::core::String& name, const qk::core::String& value);
    bool remove(const qk::core::String& name);
    // The key's value names; the list is emptied first.
    void enumValues(qk::core::Array<qk::core::String>* names);

    // The hive that the text before the first "\" names, ASCII case ignored;
    // NONE for anything else (short forms such as HKLM included).
    static RegistryHive hiveOf(const qk::core::String& path);
    // The text after the first "\"; empty when there is none (the hive itself).
    static qk::core::String subKeyOf(const qk::core::String& path);
    // Texts (every string type) are the data's UTF-16 units up to the first
    // NUL; binary data stays bytes; DWORD and QWORD are little-endian and 0
    // when too short; any other type gives an empty value.
    static qk::core::Any decodeValue(int type, const qk::core::Binary& data);

private:
    bool _open(RegistryKey* key, bool write) const;
    void _enumNames(qk::core::Array<qk::core::String>* names, bool values) const;

    qk::core::String m_path;
};

} // namespace webtask
