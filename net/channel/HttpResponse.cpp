/*
 * Finds headers by comparing lower-cased names across the dictionary, because keys keep the
 * spelling they were received with and one header may sit under several spellings.
 */
#include "net/channel/HttpResponse.h"

namespace qk::net {

using core::String;

String HttpResponse::header(const String& name) const {
    const String wanted = name.toLower();
    String out;
    bool found = false;
    for (const auto& [key, value] : headers) {
        if (key.toLower() != wanted) {
            continue;
        }
        // A flag rather than a test for empty text, so an empty first value still gets its
        // separator.
        if (found) {
            out.append(String(u"\r\n"));
        }
        out.append(value);
        found = true;
    }
    return out;
}

bool HttpResponse::hasHeader(const String& name) const {
    const String wanted = name.toLower();
    for (const auto& [key, value] : headers) {
        if (key.toLower() == wanted) {
            return true;
        }
    }
    return false;
}

} // namespace qk::net
