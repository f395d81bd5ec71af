#include "webtask/model/RecordFolder.h"

#include "core/Assert.h"
#include "core/Binary.h"
#include "core/Directory.h"
#include "core/File.h"
#include "core/JSON.h"
#include "core/Path.h"
#include "webtask/model/RecordList.h"

namespace webtask {

using qk::core::Any;
using qk::core::Array;
using qk::core::Dictionary;
using qk::core::File;
using qk::core::String;

namespace {

constexpr char16_t EXTENSION[] = u".json";
// Beside the record, never listed (its extension is not "json").
constexpr char16_t TEMPORARY_SUFFIX[] = u".tmp";

} // namespace

RecordFolder::RecordFolder(const String& dir) : m_dir(dir) {}

RecordFolder::~RecordFolder() = default;

bool RecordFolder::isValidName(const String& name) {
    // "a.b" passes and is stored as "a.b.json"; "../a" is refused for its slash.
    return name.indexOf(u'\\') < 0 && name.indexOf(u'/') < 0 && name.indexOf(u':') < 0;
}

String RecordFolder::fileOf(const String& name) const {
    return m_dir + u"/" + name + EXTENSION;
}

void RecordFolder::listNames(Array<String>* out) const {
    if (out == nullptr) {
        return;
    }
    out->clear();
    Array<String> files;
    qk::core::Directory::listFiles(m_dir, &files, false);
    for (const String& file : files) {
        // The dot is looked for first, so a file called just "json" is not taken for a record.
        // "Steve.json" is listed as "Steve", while "Steve.json.tmp" is passed over.
        if (file.indexOf(u'.') >= 0 && qk::core::Path::extension(file).toLower() == u"json") {
            out->append(qk::core::Path::removeExtension(file));
        }
    }
}

bool RecordFolder::exists(const String& name) const {
    // A refused name counts as not existing.
    return isValidName(name) && File::exists(fileOf(name));
}

bool RecordFolder::write(const String& name, const Dictionary<Any>& object) const {
    if (!isValidName(name)) {
        return false;
    }
    String text;
    QK_ASSERT(qk::core::JSON::encode(object, &text, true));
    const String file = fileOf(name);
    const String temporary = file + TEMPORARY_SUFFIX;
    qk::core::Directory::makeDirectories(qk::core::Path::parent(file));
    // The record is touched only once the temporary file is written. When either step fails, the
    // temporary file is deleted and the caller gets false.
    if (!File::write(temporary, text.toBinary()) || !File::replace(temporary, file)) {
        File::remove(temporary);
        return false;
    }
    return true;
}

bool RecordFolder::read(const String& name, Dictionary<Any>* out) const {
    if (out == nullptr || !isValidName(name)) {
        return false;
    }
    qk::core::Binary bytes;
    if (!File::read(fileOf(name), &bytes)) {
        return false;
    }
    Dictionary<Any> object;
    // The result of the decoding is not looked at: malformed text leaves the object empty, and
    // readRecord then refuses it for the first member it asks for.
    qk::core::JSON::decode(bytes.toString(), &object);
    out->swap(object);
    return true;
}

void RecordFolder::remove(const String& name) const {
    if (isValidName(name)) {
        File::remove(fileOf(name));
    }
}

bool RecordFolder::readRecord(const String& name, std::initializer_list<const char16_t*> members,
                              Dictionary<Any>* out, bool* unusable) const {
    if (unusable != nullptr) {
        *unusable = false;
    }
    Dictionary<Any> object;
    if (out == nullptr || !read(name, &object)) {
        return false;
    }
    for (const char16_t* member : members) {
        const Any::Kind kind = object.value(String(member)).kind();
        if (kind == Any::Kind::EMPTY || kind == Any::Kind::ARRAY || kind == Any::Kind::OBJECT) {
            if (unusable != nullptr) {
                *unusable = true;
            }
            return false;
        }
    }
    out->swap(object);
    return true;
}

qk::core::DateTime RecordFolder::timeOf(const Dictionary<Any>& object, const char16_t* key) {
    return RecordList::timeOf(object.value(String(key)));
}

} // namespace webtask
