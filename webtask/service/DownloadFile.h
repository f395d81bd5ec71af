#pragma once

#include "core/String.h"

namespace qk::net {
class URL;
}

namespace webtask {

class IContext;

// One file through the upgrader's batch download, as the runtime and the
// server packages arrive: an old file at saveFile is deleted first and its
// folder made; the upgrader's own failure text, or missingText when it
// reports success but the file is not there, goes to *error. GUI thread
// (the upgrader runs behind the context's waiting dialog).
bool downloadFile(IContext* context, const qk::core::String& caption, const qk::net::URL& url,
                  const qk::core::String& saveFile, const qk::core::String& missingText,
                  qk::core::String* error);

} // namespace webtask
