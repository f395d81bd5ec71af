#pragma once

#include <initializer_list>

#include "core/Any.h"
#include "core/Array.h"
#include "core/DateTime.h"
#include "core/Dictionary.h"
#include "core/String.h"

namespace webtask {

// A folder of records, one JSON file a record named after it with ".json":
// what the player and schedule stores share. No cache: every call goes to
// the disk. GUI thread only.
class RecordFolder {
public:
    explicit RecordFolder(const qk::core::String& dir);
    virtual ~RecordFolder();

    const qk::core::String& dir() const { return m_dir; }

    // Record names come from outside (a player names himself): a name that
    // holds "\", "/" or ":" could reach a file outside the folder and is
    // refused by every operation.
    static bool isValidName(const qk::core::String& name);
    // dir + "/" + name + ".json".
    qk::core::String fileOf(const qk::core::String& name) const;

    // The names before the last "." of the folder's files whose extension,
    // in ASCII lower case, is "json", in listing order; out is emptied first.
    // A null out does nothing.
    void listNames(qk::core::Array<qk::core::String>* out) const;
    bool exists(const qk::core::String& name) const;
    // Writes the object as pretty JSON (UTF-8, no byte-order mark) into a
    // temporary file beside the record's and renames it over the record, so
    // a crash mid-write leaves the old record whole. The folder is created
    // when missing.
    bool write(const qk::core::String& name, const qk::core::Dictionary<qk::core::Any>& object) const;
    // The record's JSON object (a leading byte-order mark skipped). False,
    // out untouched, for a missing or empty file; a file that is not a JSON
    // object gives an empty object.
    bool read(const qk::core::String& name, qk::core::Dictionary<qk::core::Any>* out) const;
    // read(), and only when the object holds every member with a value the
    // conversions read (not null, a list or an object). A file that is there
    // but cannot be used (truncated, malformed) is skipped, never fatal;
    // unusable, when given, is set true for such a file and false otherwise,
    // so the caller can tell it from a missing or empty one and say so.
    bool readRecord(const qk::core::String& name, std::initializer_list<const char16_t*> members,
                    qk::core::Dictionary<qk::core::Any>* out, bool* unusable = nullptr) const;
    // Deletes the record's file.
    void remove(const qk::core::String& name) const;

    // Every record that load (name, Record*, bool* unusable) -> bool gives,
    // in listing order; out is emptied first, a null out does nothing.
    // skipped, when given, is replaced by the files that are there but could
    // not be used (fileOf each, in listing order).
    template <typename Record, typename Load>
    void loadAll(qk::core::Array<Record>* out, Load load, qk::core::Array<qk::core::String>* skipped) const {
        if (out == nullptr) {
            return;
        }
        out->clear();
        if (skipped != nullptr) {
            skipped->clear();
        }
        qk::core::Array<qk::core::String> names;
        listNames(&names);
        for (const qk::core::String& name : names) {
            Record record;
            bool unusable = false;
            if (load(name, &record, &unusable)) {
                out->append(record);
            } else if (unusable && skipped != nullptr) {
                skipped->append(fileOf(name));
            }
        }
    }

    // A member as whole seconds since 1970 (a number or decimal text).
    static qk::core::DateTime timeOf(const qk::core::Dictionary<qk::core::Any>& object, const char16_t* key);

private:
    qk::core::String m_dir;
};

} // namespace webtask
