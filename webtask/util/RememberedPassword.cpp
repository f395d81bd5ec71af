/*
 * Turns a stored setting back into a password and a password into the text to store. Reading
 * decodes the Base64 and lets the bytes themselves decide between protected blob and older plain
 * text; storing produces only the protected form.
 */
#include "webtask/util/RememberedPassword.h"

#include "core/Base64.h"
#include "core/Binary.h"
#include "core/Charset.h"
#include "webtask/util/DataProtection.h"

namespace webtask {

using qk::core::Binary;
using qk::core::String;

namespace {

// UTF-8 bytes as text; false for bytes that are not UTF-8 or hold a zero
// byte (the text would end there).
bool utf8Text(const Binary& bytes, String* text) {
    if (!qk::core::Charset::isUtf8(bytes) || bytes.indexOf('\0') >= 0) {
        return false;
    }
    *text = bytes.toString();
    return true;
}

} // namespace

RememberedPassword::Reading RememberedPassword::read(const String& stored, const DataProtection& protection) {
    Reading reading;
    if (stored.isEmpty()) {
        return reading;
    }
    const Binary bytes = qk::core::Base64::decode(stored);
    // The blob test comes first, so a blob that fails to open is never taken for an older plain
    // password.
    if (DataProtection::isBlob(bytes)) {
        Binary opened;
        if (protection.unprotect(bytes, &opened) && !utf8Text(opened, &reading.password)) {
            reading.password = String();
        }
        return reading;
    }
    if (utf8Text(bytes, &reading.password)) {
        // Only a non-empty plain password asks for a rewrite, since store gives an empty text for
        // an empty one.
        reading.rewrite = !reading.password.isEmpty();
    }
    return reading;
}

String RememberedPassword::store(const String& password, const DataProtection& protection) {
    if (password.isEmpty()) {
        return String();
    }
    Binary blob;
    if (!protection.protect(password.toBinary(), &blob)) {
        return String();
    }
    return qk::core::Base64::encode(blob);
}

} // namespace webtask
