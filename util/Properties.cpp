#include "util/Properties.h"

#include <cerrno>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/Binary.h"
#include "core/BraceMapFormat.h"
#include "core/File.h"
#include "core/System.h"

namespace qk::util {

using core::Binary;
using core::String;

namespace {

const char16_t* const APP_DIR = u"%APP_DIR%";

// Writes the bytes into a fresh file beside the target and renames it over
// the target, so a crash or a full disk part-way leaves the old file whole.
bool replaceFile(const String& path, const Binary& data, bool privateFile) {
    const Binary pathBytes = path.toBinary();
    const std::string target(pathBytes.data(), pathBytes.length());
    std::string temp = target + ".XXXXXX";

    mode_t mode = 0600;
    struct stat info {};
    if (!privateFile) {
        mode = ::stat(target.c_str(), &info) == 0 ? (info.st_mode & 07777) : 0644;
    }

    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    bool ok = ::fchmod(fd, mode) == 0;
    const char* bytes = data.data();
    int left = data.length();
    while (ok && left > 0) {
        const ssize_t n = ::write(fd, bytes, static_cast<size_t>(left));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            ok = false;
            break;
        }
        bytes += n;
        left -= static_cast<int>(n);
    }
    ok = ok && ::fsync(fd) == 0;
    ok = (::close(fd) == 0) && ok;
    ok = ok && ::rename(temp.c_str(), target.c_str()) == 0;
    if (!ok) {
        ::unlink(temp.c_str());
    }
    return ok;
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
