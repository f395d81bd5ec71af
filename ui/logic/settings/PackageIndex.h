#pragma once

#include <functional>

#include "core/Array.h"
#include "core/String.h"

// The server packages of the resource server's index as the version dialog
// groups them: every entry is "[" + category + "]" + name, and it names the
// archive entry + ".zip" both on the resource server and in the packages
// folder. Any thread.
class PackageIndex {
public:
    // One row of the version table.
    struct Row {
        qk::core::String name;
        bool downloaded = false;

        bool operator==(const Row&) const = default;
    };

    // An entry names a file of the packages folder: no "\", "/" or "..",
    // which could lead out of it, and no control unit (below 0x20, or 0x7F),
    // which no package name holds and which the table would show garbled.
    static bool isSafeEntry(const qk::core::String& entry);
    // Drops the entries that are not safe, keeping the order of the rest.
    static void keepSafe(qk::core::Array<qk::core::String>* entries);

    // The text after the entry's first "[" up to the next "]" (to the end
    // without one); empty without a "[".
    static qk::core::String categoryOf(const qk::core::String& entry);
    // The categories of the entries that begin with "[", each once, in the
    // order of first appearance.
    static qk::core::Array<qk::core::String> categories(const qk::core::Array<qk::core::String>& entries);
    // The entries whose category is the given one, in index order.
    static qk::core::Array<qk::core::String> entriesIn(const qk::core::Array<qk::core::String>& entries,
                                                       const qk::core::String& category);
    // The rows of the given package names with their downloaded marks.
    static qk::core::Array<Row> rows(const qk::core::Array<qk::core::String>& names,
                                     const std::function<bool(const qk::core::String&)>& isDownloaded);
};
