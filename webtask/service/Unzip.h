#pragma once

#include "core/Array.h"
#include "core/String.h"

namespace webtask {

// The unpacking tool's name: beside the program when it lies there, else
// found on PATH.
constexpr char16_t UNZIP_PROGRAM[] = u"unzip";

// Unpacks the archive into the folder with the outside tool (Info-ZIP's
// unzip: "-o ZIP -d DIR", existing files overwritten, standard input on
// /dev/null), waiting for it without a time limit. True when the tool
// reported success or only warnings (exit codes 0 and 1); false when the
// archive is missing, the tool does not start, or it failed (a corrupt or
// cut archive). Entries with an absolute path or "../" parts are written
// inside the folder, never outside it (the tool's own rule, kept by never
// passing it the option that lifts it). Blocks the calling thread; any
// thread may call.
bool unzip(const qk::core::String& zip, const qk::core::String& dir);

// The tool's argument list and the command line that shows it.
qk::core::Array<qk::core::String> unzipArguments(const qk::core::String& zip, const qk::core::String& dir);
qk::core::String unzipCommandLine(const qk::core::String& zip, const qk::core::String& dir);

} // namespace webtask
