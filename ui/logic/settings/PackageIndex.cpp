#include "ui/logic/settings/PackageIndex.h"

#include "ui/logic/common/ServerCommand.h"

using qk::core::Array;
using qk::core::String;

bool PackageIndex::isSafeEntry(const String& entry) {
    return entry.indexOf(u'\\') < 0 && entry.indexOf(u'/') < 0 && entry.indexOf(u"..") < 0 &&
           ServerCommand::isSafeArgument(entry);
}

void PackageIndex::keepSafe(Array<String>* entries) {
    if (entries == nullptr) {
        return;
    }
    Array<String> kept;
    for (const String& entry : *entries) {
        if (isSafeEntry(entry)) {
            kept.append(entry);
        }
    }
    entries->swap(kept);
}

String PackageIndex::categoryOf(const String& entry) {
    return entry.substringAfter(u'[').substringBefore(u']');
}

Array<String> PackageIndex::categories(const Array<String>& entries) {
    Array<String> found;
    for (const String& entry : entries) {
        if (entry.isEmpty() || entry.data()[0] != u'[') {
            continue;
        }
        const String category = categoryOf(entry);
        if (found.indexOf(category) < 0) {
            found.append(category);
        }
    }
    return found;
}

Array<String> PackageIndex::entriesIn(const Array<String>& entries, const String& category) {
    Array<String> found;
    for (const String& entry : entries) {
        if (categoryOf(entry) == category) {
            found.append(entry);
        }
    }
    return found;
}

Array<PackageIndex::Row> PackageIndex::rows(const Array<String>& names,
                                            const std::function<bool(const String&)>& isDownloaded) {
    Array<Row> found;
    for (const String& name : names) {
        found.append(Row{name, isDownloaded(name)});
    }
    return found;
}
