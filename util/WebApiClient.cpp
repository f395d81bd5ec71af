/*
 * Works in three layers: post() fetches the reply text, postJson() decodes it, and call() reads
 * code and message from the object. A layer that fails records the error itself, and those above
 * return false without overwriting it.
 */
#include "util/WebApiClient.h"

#include "core/Integer.h"
#include "core/JSON.h"
#include "core/Random.h"
#include "util/HttpContent.h"
#include "util/WebClient.h"

namespace qk::util {

using core::Any;
using core::Dictionary;
using core::String;
using net::URL;

WebApiClient::WebApiClient(WebClient* client, const URL& apiUrl) : m_client(client), m_apiUrl(apiUrl) {}

void WebApiClient::_setError(int code, const String& message) {
    errorCode = code;
    errorMessage = message;
}

URL WebApiClient::_noCacheUrl(const URL& url) {
    URL out = url;
    Dictionary<String> query = URL::parseQuery(url.query);
    core::Random random;
    // Replaces an existing "_" and keeps the other keys: "a=1&_=5" still carries a=1. The change
    // is made on a copy, so m_apiUrl stays as given.
    query[String(u"_")] = core::Integer(random.next()).toString();
    out.query = URL::buildQuery(query);
    return out;
}

bool WebApiClient::call(const Dictionary<String>& form, Dictionary<Any>* reply) {
    _setError(-1, String());
    if (reply) {
        reply->clear();
    }
    if (!m_client) {
        return false;
    }
    Dictionary<Any> object;
    if (!postJson(_noCacheUrl(m_apiUrl), form, &object)) {
        return false;
    }
    const Any& code = object.value(String(u"code"));
    // Success is judged on the text, not on errorCode, so callers should go by the return value.
    const bool ok = Any::toString(code) == String(u"0");
    errorMessage = Any::toString(object.value(String(u"msg")));
    errorCode = Any::toInt(code);
    // code refers into object, so both error fields are filled before the swap gives its contents
    // away.
    if (reply) {
        reply->swap(object);
    }
    return ok;
}

// Error fields are set here and in post() only on failure; just call() resets them first.
bool WebApiClient::postJson(const URL& url, const Dictionary<String>& form, Dictionary<Any>* out) {
    if (!out) {
        return false;
    }
    String text;
    if (!post(url, form, &text)) {
        return false;
    }
    if (!core::JSON::decode(text, out)) {
        _setError(-1, String(u"Bad JSON"));
        return false;
    }
    return true;
}

bool WebApiClient::post(const URL& url, const Dictionary<String>& form, String* reply) {
    if (!reply) {
        return false;
    }
    if (!m_client) {
        _setError(-1, String(u"-1-"));
        return false;
    }
    if (!m_client->request(String(u"POST"), url, Dictionary<String>(), HttpContent::form(form), true)) {
        // A final 404 with reason "Not Found" reads "404-Not Found". After redirects, lastResponse
        // is that of the last hop.
        String message = core::Integer(m_client->lastResponse.status).toString();
        message.append(u'-');
        message.append(m_client->lastResponse.reason);
        _setError(-1, message);
        return false;
    }
    *reply = m_client->lastResponse.body.toString();
    return true;
}

} // namespace qk::util
