#pragma once

#include "webtask/util/IClipboard.h"

// The system clipboard through Qt: the text goes in as Unicode, so no code
// page stands between the address copied and the one pasted. GUI thread
// only; a QGuiApplication must exist.
class QtClipboard : public webtask::IClipboard {
public:
    bool setText(const qk::core::String& text) override;
    bool getText(qk::core::String* text) override;
};
