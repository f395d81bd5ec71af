/*
 * Reads a release description and compares a folder with it. parse() checks the entries one by one
 * into a local array and replaces the stored release only when all have passed; the first failure
 * goes through _fail(), which keeps the text for error(). differing() then hashes the files below
 * a folder against the stored entries, so it needs a successful parse() before it.
 */
#include "upgrader/Manifest.h"

#include "core/Any.h"
#include "core/Hex.h"
#include "core/JSON.h"
#include "core/Path.h"
#include "core/Set.h"
#include "upgrader/HttpUrl.h"
#include "upgrader/Sha256.h"

namespace qk::upgrader {

using core::Any;
using core::Array;
using core::Dictionary;
using core::String;

namespace {

bool isSha256(const String& text) {
    if (text.length() != Sha256::DIGEST_BYTES * 2) {
        return false;
    }
    for (int i = 0; i < text.length(); ++i) {
        if (core::Hex::digitValue(text[i]) < 0) {
            return false;
        }
    }
    return true;
}

// "755" or "0644": at most four octal digits, no set-id or sticky bits.
bool parseMode(const String& text, int* out) {
    if (text.isEmpty() || text.length() > 4) {
        return false;
    }
    int mode = 0;
    for (int i = 0; i < text.length(); ++i) {
        if (text[i] < u'0' || text[i] > u'7') {
            return false;
        }
        // "755" builds up as 7, then 7 * 8 + 5 = 61, then 61 * 8 + 5 = 493, which is 0755.
        mode = mode * 8 + (text[i] - u'0');
    }
    // Four digits pass the length test so that "0644" is accepted; "4755" gives 2541, above 511,
    // and is refused here.
    if (mode > 0777) {
        return false;
    }
    *out = mode;
    return true;
}

} // namespace

bool Manifest::_fail(const String& error) {
    m_error = error;
    return false;
}

bool Manifest::isSafePath(const String& path) {
    // The checks below run on the normalized form, the same one parse() stores.
    const String normal = core::Path::normalize(path);
    if (normal.isEmpty() || normal[0] == u'/') {
        return false;
    }
    // "C:..." is absolute where the folder layout came from.
    if (normal.length() >= 2 && normal[1] == u':') {
        return false;
    }
    for (int i = 0; i < normal.length(); ++i) {
        if (normal[i] < 32 || normal[i] == 127) {
            return false;
        }
    }
    int start = 0;
    // The <= matters when the text ends in a slash: for "a/" start reaches 2, the length, and the
    // last round finds an empty part and refuses it. For "a/b" start ends at 4, past the length of
    // 3.
    while (start <= normal.length()) {
        int end = normal.indexOf(u'/', start);
        if (end < 0) {
            end = normal.length();
        }
        const String part = normal.substring(start, end - start);
        if (part.isEmpty() || part == u"." || part == u"..") {
            return false;
        }
        start = end + 1;
    }
    return true;
}

bool Manifest::parse(const core::Binary& bytes) {
    m_error.clear();
    Dictionary<Any> root;
    if (!core::JSON::decode(bytes.toString(), &root)) {
        return _fail(u"更新信息格式错误");
    }
    const Any& version = root.value(u"version");
    const Any& files = root.value(u"files");
    if (!version.is<String>() || !files.is<Array<Any>>()) {
        return _fail(u"更新信息格式错误");
    }
    Array<ManifestEntry> entries;
    core::Set<String> paths;
    for (const Any& item : files.cast<Array<Any>>()) {
        if (!item.is<Dictionary<Any>>()) {
            return _fail(u"更新信息格式错误");
        }
        const Dictionary<Any>& file = item.cast<Dictionary<Any>>();
        const Any& path = file.value(u"path");
        const Any& url = file.value(u"url");
        const Any& sha = file.value(u"sha256");
        const Any& mode = file.value(u"mode");
        if (!path.is<String>() || !url.is<String>() || !sha.is<String>() ||
            (!mode.isEmpty() && !mode.is<String>())) {
            return _fail(u"更新信息格式错误");
        }
        ManifestEntry entry;
        if (!isSafePath(path.cast<String>())) {
            return _fail(u"更新信息中的路径不安全：" + path.cast<String>());
        }
        entry.path = core::Path::normalize(path.cast<String>());
        // Compares normalized paths, so two spellings of one file count as a repeat.
        if (!paths.insert(entry.path)) {
            return _fail(u"更新信息中的路径重复：" + entry.path);
        }
        if (!HttpUrl::parse(url.cast<String>(), &entry.url)) {
            return _fail(u"不支持的下载地址：" + url.cast<String>());
        }
        if (!isSha256(sha.cast<String>())) {
            return _fail(u"更新信息中的校验值无效：" + entry.path);
        }
        // differing() compares the digests as exact text, so letter case must be settled here.
        entry.sha256 = sha.cast<String>().toLower();
        if (!mode.isEmpty() && !parseMode(mode.cast<String>(), &entry.mode)) {
            return _fail(u"更新信息中的文件权限无效：" + entry.path);
        }
        entries.append(std::move(entry));
    }
    // Nothing can fail from here on, so the version and the entries change together; after a
    // refused parse both still describe the earlier release.
    m_version = version.cast<String>();
    m_files.swap(entries);
    return true;
}

Array<ManifestEntry> Manifest::differing(const String& dir) const {
    Array<ManifestEntry> out;
    for (const ManifestEntry& entry : m_files) {
        String actual;
        // A file that cannot be hashed counts as differing, just like one with another digest.
        if (!Sha256::hexOfFile(dir + u"/" + entry.path, &actual) || actual != entry.sha256) {
            out.append(entry);
        }
    }
    return out;
}

} // namespace qk::upgrader
