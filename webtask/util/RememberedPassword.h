#pragma once

#include "core/String.h"

namespace webtask {

class DataProtection;

// The remembered password as the user settings keep it: Base64 text of the
// protected blob of its UTF-8 bytes. Older versions stored Base64 of the
// UTF-8 bytes themselves; such a value is still read, and its reader is told
// to store it again protected. Plain functions; any thread.
class RememberedPassword {
public:
    struct Reading {
        qk::core::String password;
        // The value was of the older plain form and held a password.
        bool rewrite = false;
    };

    // An empty value, a blob that does not open (the key is lost or another
    // user's), and bytes that are no UTF-8 text all give an empty password
    // without a rewrite.
    static Reading read(const qk::core::String& stored, const DataProtection& protection);
    // The value to store: empty for an empty password and when protecting
    // fails, never the password in the clear.
    static qk::core::String store(const qk::core::String& password, const DataProtection& protection);
};

} // namespace webtask
