/*
 * Accepts an address whose scheme is http in any letter case and whose host has a name before its
 * first colon. Text after that colon must be a port number.
 */
#include "upgrader/HttpUrl.h"

#include "net/URL.h"

namespace qk::upgrader {

bool HttpUrl::parse(const core::String& text, net::URL* out) {
    net::URL url(text);
    if (out == nullptr || url.scheme.toLower() != u"http") {
        return false;
    }
    const int colon = url.host.indexOf(u':');
    const core::String name = colon < 0 ? url.host : url.host.left(colon);
    if (name.isEmpty()) {
        return false;
    }
    if (colon >= 0) {
        const core::String port = url.host.substring(colon + 1, url.host.length());
        for (int i = 0; i < port.length(); ++i) {
            if (port[i] < u'0' || port[i] > u'9') {
                return false;
            }
        }
        // The length test runs before toInt(), which bounds the number converted: 65536 has five
        // digits and fails the range test instead.
        if (port.isEmpty() || port.length() > 5 || port.toInt() < 1 || port.toInt() > 65535) {
            return false;
        }
    }
    *out = url;
    return true;
}

} // namespace qk::upgrader
