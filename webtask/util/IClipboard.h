#pragma once

#include "core/String.h"

namespace webtask {

// The system clipboard as the window offers it to code that has no window of
// its own (the tunnel page copies the server's public address through it).
// The window implements it over its toolkit's clipboard and passes it in;
// GUI thread only.
class IClipboard {
public:
    virtual ~IClipboard() = default;
    // Replaces the clipboard's content by the text; false when the clipboard
    // cannot be had.
    virtual bool setText(const qk::core::String& text) = 0;
    // The clipboard's text into *text; false when it holds none or cannot be
    // had.
    virtual bool getText(qk::core::String* text) = 0;
};

} // namespace webtask
