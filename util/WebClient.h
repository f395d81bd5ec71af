#pragma once

#include "core/Dictionary.h"
#include "core/String.h"
#include "core/Timer.h"
#include "net/URL.h"
#include "net/channel/HttpResponse.h"
#include "util/CookieJar.h"

namespace qk::util {

class HttpContent;
class IHttpAccess;

// The browser-like layer over an IHttpAccess: a fixed set of request headers,
// the cookies servers set, redirects, two time-outs, and the last response
// for the caller. Used by one thread at a time.
class WebClient {
public:
    // At most this many redirects are followed in one call.
    static constexpr int MAX_REDIRECTS = 20;

    // access is not owned and must outlive the client.
    explicit WebClient(IHttpAccess* access);
    virtual ~WebClient() = default;

    WebClient(const WebClient&) = delete;
    WebClient& operator=(const WebClient&) = delete;

    // One call: true for a final status 200-299 and for a 3xx that was not to
    // be followed; false otherwise, with the response (if any) in lastResponse
    // (status -1 when none came). A POST is redirected only to the same
    // scheme, host and port: the body carries the password and session, so a
    // redirect elsewhere ends the call with false.
    bool request(const core::String& method, const net::URL& url,
                 const core::Dictionary<core::String>& headers, const HttpContent& content,
                 bool followRedirects);
    // Uses another jar (not owned); null goes back to the own one.
    void setCookieJar(CookieJar* jar);
    CookieJar* cookieJar() const { return m_jar; }

    // Sent as User-Agent when not empty.
    core::String userAgent;
    // Sent as Referer (and, for POST, Origin) when any part is set.
    net::URL referer;
    net::HttpResponse lastResponse;
    // Limit of each exchange and of a whole call, redirects included, in ms.
    int requestTimeout = 20000;
    int totalTimeout = 45000;

private:
    void _storeCookies(const net::URL& url);
    // The target of a redirect, or false when it is not to be followed.
    bool _redirectTarget(const core::String& method, const net::URL& from, net::URL* to) const;

    IHttpAccess* m_access;
    CookieJar m_ownJar;
    CookieJar* m_jar;
    int m_depth = 0;
    core::Timer m_total;
};

} // namespace qk::util
