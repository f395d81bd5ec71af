#pragma once

#include "core/Binary.h"
#include "core/String.h"

namespace webtask {

// The predefined roots of the system registry.
enum class RegistryHive { NONE, CLASSES_ROOT, CURRENT_USER, LOCAL_MACHINE, USERS, CURRENT_CONFIG };

// One open key of the system registry, always through its 64-bit view; the
// only door to the registry, so that WinReg above it stays plain logic. This
// system has no registry: every open fails, and the other calls, having no
// key, fail too. One thread at a time; closed at the latest when it goes.
class RegistryKey {
public:
    RegistryKey();
    virtual ~RegistryKey();
    RegistryKey(const RegistryKey&) = delete;
    RegistryKey& operator=(const RegistryKey&) = delete;

    // Read access, or write access when write is set. A key that is open
    // already is closed first. NONE never opens.
    bool open(RegistryHive hive, const qk::core::String& subKey, bool write);
    bool isOpen() const;
    void close();

    // The name of the direct sub-key at index, at most capacity units (the
    // text up to its first NUL). False past the last one and on any failure.
    bool enumKey(int index, int capacity, qk::core::String* name);
    // The same for the key's value names.
    bool enumValue(int index, int capacity, qk::core::String* name);
    // One value's type and bytes. False when it cannot be read, also when its
    // data needs more than capacity bytes.
    bool queryValue(const qk::core::String& name, int capacity, int* type, qk::core::Binary* data);
    bool setValue(const qk::core::String& name, int type, const qk::core::Binary& data);
    bool deleteValue(const qk::core::String& name);

private:
    bool m_open;
};

} // namespace webtask
