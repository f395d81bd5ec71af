#pragma once

#include "core/Dictionary.h"
#include "core/String.h"

namespace qk::util {

// One settings file of key{value} entries in UTF-8, held in memory and written
// back whole on every change. Values may hold "%APP_DIR%", which `get` serves
// replaced by the program's folder while the file keeps the placeholder.
// No lock: one object is used by one thread at a time.
class Properties {
public:
    // Stores the path and loads the file. A private file (the one in the home
    // folder, which holds the remembered account) is written readable by its
    // owner only.
    explicit Properties(const core::String& path, bool privateFile = false);
    virtual ~Properties();

    Properties(const Properties&) = delete;
    Properties& operator=(const Properties&) = delete;

    // Re-reads the file; a missing or unreadable file gives no entries.
    void load();
    // The expanded value, or the shared empty text when the key is absent.
    const core::String& get(const core::String& key) const;
    // Stores the value and rewrites the whole file. False, with nothing
    // changed, for an entry that would not read back (a key with a blank,
    // control unit or "{", or a value with unbalanced braces); false too when
    // the file could not be written, in which case memory already holds the new
    // value and the old file is left as it was.
    bool set(const core::String& key, const core::String& value);

    // Replaces every entry in memory and leaves the file alone: for a caller
    // that writes the file in a form of its own and could not. Entries that
    // would not read back are left out, as a save would lose them.
    void assign(const core::Dictionary<core::String>& entries);
    // Every entry, values expanded as `get` serves them.
    const core::Dictionary<core::String>& entries() const { return m_expanded; }

    const core::String& path() const { return m_path; }

private:
    static bool _readsBack(const core::String& key, const core::String& value);
    core::String _expand(const core::String& value) const;
    bool _save() const;

    core::String m_path;
    bool m_private;
    core::Dictionary<core::String> m_expanded; // what `get` serves
    core::Dictionary<core::String> m_raw;      // what the file holds
};

} // namespace qk::util
