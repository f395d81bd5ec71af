#include "webtask/util/RegistryKey.h"

namespace webtask {

using qk::core::Binary;
using qk::core::String;

// Linux keeps its settings in files: there is no registry key to open, so
// nothing below open ever has a key to work on.

RegistryKey::RegistryKey() : m_open(false) {}

RegistryKey::~RegistryKey() {
    close();
}

bool RegistryKey::open(RegistryHive, const String&, bool) {
    close();
    return false;
}

bool RegistryKey::isOpen() const {
    return m_open;
}

void RegistryKey::close() {
    m_open = false;
}

bool RegistryKey::enumKey(int, int, String*) {
    return false;
}

bool RegistryKey::enumValue(int, int, String*) {
    return false;
}

bool RegistryKey::queryValue(const String&, int, int*, Binary*) {
    return false;
}

bool RegistryKey::setValue(const String&, int, const Binary&) {
    return false;
}

bool RegistryKey::deleteValue(const String&) {
    return false;
}

} // namespace webtask
