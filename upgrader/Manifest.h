#pragma once

#include "core/Array.h"
#include "core/Binary.h"
#include "core/String.h"
#include "upgrader/ManifestEntry.h"

namespace qk::upgrader {

// The description of a release that compare and upgrade work from: a JSON
// object with a "version" text and a "files" array whose objects have the
// text members "path", "url", "sha256" and, optionally, "mode" (octal
// permission digits such as "755"). Paths come from a server, so every one
// must stay inside the folder: absolute paths and ".." are refused.
class Manifest {
public:
    // False, with error() set and the entries untouched, for anything but
    // such an object, an unsafe or repeated path, a URL that is not plain
    // http, a "sha256" that is not 64 hexadecimal digits, or a "mode" that
    // is not 1 to 3 octal digits (no set-id bits).
    bool parse(const core::Binary& bytes);
    const core::String& error() const { return m_error; }

    // A relative path of parts that are neither empty, "." nor "..", with
    // no control character and no drive letter; "\" counts as "/".
    static bool isSafePath(const core::String& path);

    // The entries whose file below dir is missing or has another SHA-256,
    // in manifest order.
    core::Array<ManifestEntry> differing(const core::String& dir) const;

    const core::String& version() const { return m_version; }
    const core::Array<ManifestEntry>& files() const { return m_files; }

private:
    bool _fail(const core::String& error);

    core::String m_version;
    core::Array<ManifestEntry> m_files;
    core::String m_error;
};

} // namespace qk::upgrader
