#include "util/WebClient.h"

#include <algorithm>

#include "core/Array.h"
#include "core/Integer.h"
#include "net/channel/HttpRequest.h"
#include "util/Cookie.h"
#include "util/HttpContent.h"
#include "util/IHttpAccess.h"
#include "util/RawHttpClient.h"

namespace qk::util {

using core::Array;
using core::Dictionary;
using core::String;
using net::HttpRequest;
using net::HttpResponse;
using net::URL;

namespace {

const String CRLF(u"\r\n");

bool startsWith(const String& text, const char16_t* prefix) {
    const String p(prefix);
    return text.length() >= p.length() && text.left(p.length()) == p;
}

} // namespace

WebClient::WebClient(IHttpAccess* access) : m_access(access), m_jar(&m_ownJar) {}

void WebClient::setCookieJar(CookieJar* jar) {
    m_jar = jar ? jar : &m_ownJar;
}

bool WebClient::request(const String& method, const URL& url, const Dictionary<String>& headers,
                        const HttpContent& content, bool followRedirects) {
    if (!m_access) {
        return false;
    }
    lastResponse = HttpResponse();
    if (m_depth == 0) {
        m_total.restart(totalTimeout);
    }
    if (m_total.isTimeout()) {
        return false;
    }

    HttpRequest request;
    request.method = method;
    request.version = String(u"HTTP/1.1");
    request.path = RawHttpClient::requestTarget(url);
    Dictionary<String>& h = request.headers;
    h[String(u"Host")] = url.host;
    h[String(u"Accept")] = String(u"*/*");
    h[String(u"Accept-Language")] = String(u"zh-cn");
    h[String(u"Cache-Control")] = String(u"no-cache");
    Array<Cookie> cookies;
    m_jar->cookiesFor(&cookies, url.host);
    String cookieLine;
    for (int i = 0; i < cookies.count(); ++i) {
        if (i > 0) {
            cookieLine.append(String(u"; "));
        }
        cookieLine.append(cookies[i].name);
        cookieLine.append(u'=');
        cookieLine.append(cookies[i].value);
    }
    h[String(u"Cookie")] = cookieLine;
    h[String(u"Connection")] = String(u"Keep-Alive");
    for (const auto& [name, value] : headers) {
        h[name] = value;
    }
    if (!userAgent.isEmpty()) {
        h[String(u"User-Agent")] = userAgent;
    }
    if (!referer.toString().isEmpty()) {
        h[String(u"Referer")] = referer.toString();
        if (method == String(u"POST")) {
            String origin = referer.scheme;
            origin.append(String(u"://"));
            origin.append(referer.host);
            h[String(u"Origin")] = origin;
        }
    }
    if (method == String(u"POST") || method == String(u"PUT")) {
        h[String(u"Content-Type")] = content.contentType;
        h[String(u"Content-Length")] = core::Integer(content.data.length()).toString();
        request.body = content.data;
    }

    const bool https = url.scheme.toLower() == String(u"https");
    const int limit = std::min(requestTimeout, m_total.remaining());
    if (!m_access->request(request, &lastResponse, https, limit)) {
        return false;
    }
    _storeCookies(url);

    const int status = lastResponse.status;
    if (status >= 300 && status <= 399) {
        if (!followRedirects || m_depth >= MAX_REDIRECTS) {
            return true;
        }
        URL target;
        if (lastResponse.header(String(u"Location")).isEmpty()) {
            // Nothing to follow (a 304, say): this response is the answer.
            return true;
        }
        if (!_redirectTarget(method, url, &target)) {
            return false;
        }
        ++m_depth;
        const bool ok = this->request(method, target, headers, content, true);
        --m_depth;
        return ok;
    }
    return status >= 200 && status <= 299;
}

void WebClient::_storeCookies(const URL& url) {
    const String lines = lastResponse.header(String(u"Set-Cookie"));
    int start = 0;
    while (start < lines.length()) {
        int end = lines.indexOf(CRLF, start);
        if (end < 0) {
            end = lines.length();
        }
        const String line = lines.substring(start, end - start);
        start = end + CRLF.length();
        // A lone CR or LF would be refused on the wire and so break every
        // later request to the hosts the cookie goes to (a server may set it
        // for the names above its own): such a line is ignored, as browsers do.
        if (line.isEmpty() || line.indexOf(u'\r') >= 0 || line.indexOf(u'\n') >= 0) {
            continue;
        }
        Cookie cookie(line);
        // A server may set cookies for itself and the names above it, never
        // for an unrelated host.
        if (cookie.domain.isEmpty() || !Cookie::domainMatches(url.host, cookie.domain)) {
            cookie.domain = url.host;
        }
        if (cookie.path.isEmpty()) {
            cookie.path = url.path;
        }
        m_jar->add(cookie);
    }
}

bool WebClient::_redirectTarget(const String& method, const URL& from, URL* to) const {
    // Repeated Location headers arrive joined by CR LF: the first one (by key
    // order "Location" before "location") is the target, and no line break of
    // the header may reach the next request line.
    String location = lastResponse.header(String(u"Location"));
    const int lineEnd = location.indexOf(CRLF);
    if (lineEnd >= 0) {
        location = location.left(lineEnd);
    }
    URL target;
    if (startsWith(location, u"//")) {
        target = URL(String(u"x://") + location.substring(2, location.length()));
        target.scheme = from.scheme;
    } else if (!URL(location).scheme.isEmpty()) {
        target = URL(location);
    } else {
        String relative = location;
        if (!startsWith(location, u"/")) {
            // Resolved against the current path: its folder, or the path
            // itself for a bare query.
            String base = from.path.isEmpty() ? String(u"/") : from.path;
            if (!startsWith(location, u"?") && !startsWith(location, u"#")) {
                base = base.left(base.lastIndexOf(String(u"/")) + 1);
            }
            relative = base + location;
        }
        target = URL(relative);
        target.scheme = from.scheme;
        target.host = from.host;
    }
    if (method == String(u"POST") &&
        (target.scheme.toLower() != from.scheme.toLower() || target.host.toLower() != from.host.toLower())) {
        return false;
    }
    *to = target;
    return true;
}

} // namespace qk::util
