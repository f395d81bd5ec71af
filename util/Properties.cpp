#include "util/Properties.h"

#include <string>

#include "core/Binary.h"
#include "core/BraceMapFormat.h"
#include "core/File.h"
#include "core/System.h"
#include "core/platform/FileSystem.h"

namespace qk::util {

using core::Binary;
using core::String;

namespace {

const char16_t* const APP_DIR = u"%APP_DIR%";
constexpr int PRIVATE_MODE = 0600;
constexpr int SHARED_MODE = 0644;

// The bytes go into a fresh file beside the target that is renamed over it,
// so a crash or a full disk part-way leaves the old file whole. A private
// file is readable by its owner only; any other keeps the mode of the file it
// replaces (0644 for a new one).
bool replaceFile(const String& path, const Binary& data, bool privateFile) {
    const Binary pathBytes = path.toBinary();
    const std::string target(pathBytes.data(), pathBytes.length());
    int mode = PRIVATE_MODE;
    if (!privateFile) {
        mode = core::platform::entryMode(target);
        if (mode < 0) {
            mode = SHARED_MODE;
        }
    }
    return core::platform::replaceFile(target, data.data(), data.length(), mode);
}

} // namespace

Properties::Properties(const String& path, bool privateFile) : m_path(path), m_private(privateFile) {
    load();
}

Properties::~Properties() = default;

void Properties::load() {
    m_expanded.clear();
    m_raw.clear();
    const Binary bytes = core::File::read(m_path);
    core::BraceMapFormat::decode(bytes.toString(), &m_raw);
    for (const auto& [key, value] : m_raw) {
        m_expanded[key] = _expand(value);
    }
}

const String& Properties::get(const String& key) const {
    return m_expanded.value(key);
}

bool Properties::set(const String& key, const String& value) {
    if (!_readsBack(key, value)) {
        return false;
    }
    m_expanded[key] = _expand(value);
    m_raw[key] = value;
    return _save();
}

void Properties::assign(const core::Dictionary<String>& entries) {
    m_expanded.clear();
    m_raw.clear();
    for (const auto& [key, value] : entries) {
        if (_readsBack(key, value)) {
            m_expanded[key] = _expand(value);
            m_raw[key] = value;
        }
    }
}

bool Properties::_readsBack(const String& key, const String& value) {
    // The brace encoder knows which entries read back; it leaves the others out.
    core::Dictionary<String> single;
    single[key] = value;
    String text;
    return core::BraceMapFormat::encode(single, &text) == 0;
}

String Properties::_expand(const String& value) const {
    String out = value;
    out.replaceAll(String(APP_DIR), core::System::applicationDirectory());
    return out;
}

bool Properties::_save() const {
    String text;
    for (const auto& [key, value] : m_raw) {
        text.append(key);
        text.append(u'{');
        text.append(value);
        text.append(String(u"}\r\n"));
    }
    return replaceFile(m_path, text.toBinary(), m_private);
}

} // namespace qk::util
