#pragma once

#include "core/Any.h"
#include "core/Dictionary.h"
#include "core/String.h"
#include "net/URL.h"

namespace qk::util {

class WebClient;

// The transport of the account web API: posts a form to one API URL, decodes
// the JSON reply and reduces its envelope ("code", "msg") to success or an
// error code with a message. Runs on the calling thread and blocks it.
class WebApiClient {
public:
    // client is not owned.
    WebApiClient(WebClient* client, const net::URL& apiUrl);
    virtual ~WebApiClient() = default;

    WebApiClient(const WebApiClient&) = delete;
    WebApiClient& operator=(const WebApiClient&) = delete;

    // One call to the API URL with a fresh "_" query key. True when the
    // reply's "code" reads "0". reply, when given, is cleared and receives the
    // whole decoded object, also when the code reports a failure.
    bool call(const core::Dictionary<core::String>& form, core::Dictionary<core::Any>* reply);
    // post, then the reply decoded as a JSON object ("Bad JSON" otherwise).
    bool postJson(const net::URL& url, const core::Dictionary<core::String>& form,
                  core::Dictionary<core::Any>* out);
    // A form POST with redirects followed; the reply body as UTF-8 text. On
    // failure the message is the status, "-" and the reason ("-1-" when no
    // response came).
    bool post(const net::URL& url, const core::Dictionary<core::String>& form, core::String* reply);

    // 0 after construction, -1 at the start of every call, then the result.
    int errorCode = 0;
    core::String errorMessage;

private:
    friend class WebApiClientTest;

    // A copy whose query holds "_" = a fresh random number, so no cache
    // answers for the server.
    static net::URL _noCacheUrl(const net::URL& url);
    void _setError(int code, const core::String& message);

    WebClient* m_client;
    net::URL m_apiUrl;
};

} // namespace qk::util
