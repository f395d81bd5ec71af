#pragma once

#include "core/String.h"
#include "core/Strings.h"

// One of the program's two ban lists (banned-players.txt, banned-ips.txt):
// UTF-8 text, one wildcard rule a line ("*" any run, "?" one unit), each
// line trimmed, matched case-sensitively against the lower-cased candidate,
// so every writer stores lower case. The list lives only in its file: every
// call reads it afresh, so edits take effect at the next join. A missing
// file is an empty list. GUI thread (no locking of the file).
class BanList {
public:
    enum class AddResult { ADDED, ALREADY_LISTED, WRITE_FAILED };

    explicit BanList(const qk::core::String& path);

    const qk::core::String& path() const { return m_path; }
    // The file's lines split at "\n", each trimmed (so a CR goes); an empty
    // line is an empty rule.
    qk::core::Strings rules() const;
    // True, with the first matching rule in *rule when given, when the
    // lower-cased candidate matches a rule.
    bool match(const qk::core::String& candidate, qk::core::String* rule) const;
    // Adds the lower-cased value as the last line unless a trimmed line
    // already equals it; the lines are written back trimmed, joined by "\n".
    AddResult add(const qk::core::String& value) const;

    // The file as the ban-list dialog shows it (decoded, unchanged).
    qk::core::String text() const;
    // The dialog's text, lower-cased and otherwise as typed, as the whole
    // file.
    bool saveText(const qk::core::String& text) const;

    // The A.B range of a dotted address: "101.1.2.3" gives "101.1.*.*".
    static qk::core::String ipRange(const qk::core::String& ip);

private:
    qk::core::String m_path;
};
