#pragma once

#include "core/Array.h"
#include "core/Binary.h"
#include "core/String.h"
#include "upgrader/DownloadTask.h"

namespace qk::upgrader {

// The list file of a download: a JSON array of objects with the text
// members "name", "save_file" and "url", one per file.
class DownloadList {
public:
    // Reads and parses the file. False, with *error set and *out untouched,
    // when it cannot be read or parse() refuses it.
    static bool load(const core::String& path, core::Array<DownloadTask>* out, core::String* error);
    // False for text that is not such an array, an entry without a
    // "save_file" that is a full path, a URL that is not plain http with a
    // host, or two entries saving to the same file (their downloads would
    // share one temporary file).
    static bool parse(const core::Binary& bytes, core::Array<DownloadTask>* out, core::String* error);
};

} // namespace qk::upgrader
