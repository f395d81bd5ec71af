#include "webtask/service/ApiClient.h"

#include "core/Long.h"
#include "core/System.h"
#include "core/lang/LockGuard.h"
#include "webtask/model/RecordList.h"
#include "webtask/util/Version.h"

namespace webtask {

using qk::core::Any;
using qk::core::Array;
using qk::core::Dictionary;
using qk::core::LockGuard;
using qk::core::String;

namespace {

String member(const Dictionary<Any>& reply, const char16_t* name) {
    return Any::toString(reply.value(String(name)));
}

} // namespace

// Each client is given a pointer to the one before it, so the three members must stay declared in
// this order: raw HTTP, web client, web-API client.
ApiClient::ApiClient(const qk::net::URL& apiUrl)
    : m_rawHttpClient(KEEP_ALIVE_MS), m_webClient(&m_rawHttpClient), m_webApiClient(&m_webClient, apiUrl) {}

ApiClient::~ApiClient() = default;

String ApiClient::sign() const {
    LockGuard guard(&m_stateLock);
    return m_sign;
}

void ApiClient::setSign(const String& sign) {
    LockGuard guard(&m_stateLock);
    m_sign = sign;
}

String ApiClient::sessionId() const {
    LockGuard guard(&m_stateLock);
    return m_sessionId;
}

int ApiClient::errorCode() const {
    LockGuard guard(&m_stateLock);
    return m_errorCode;
}

String ApiClient::errorMessage() const {
    LockGuard guard(&m_stateLock);
    return m_errorMessage;
}

void ApiClient::_setSession(const String& sessionId) {
    LockGuard guard(&m_stateLock);
    m_sessionId = sessionId;
}

Dictionary<String> ApiClient::_sessionForm(const char16_t* action) const {
    Dictionary<String> form;
    form[String(u"do")] = String(action);
    form[String(u"session_id")] = sessionId();
    return form;
}

bool ApiClient::_call(const Dictionary<String>& params, Dictionary<Any>* reply, int timeoutMs) {
    Dictionary<String> form = params;
    form[String(u"sign")] = sign();
    form[String(u"version")] = Version::current();
    m_webClient.requestTimeout = timeoutMs;
    m_webClient.totalTimeout = timeoutMs;
    const bool ok = m_webApiClient.call(form, reply);
    LockGuard guard(&m_stateLock);
    m_errorCode = m_webApiClient.errorCode;
    m_errorMessage = m_webApiClient.errorMessage;
    if (!ok && m_errorCode == SESSION_EXPIRED_CODE) {
        m_sessionId.clear();
    }
    return ok;
}

// Expects the caller to hold m_callLock, unlike _callForList, which takes it itself. The last
// error is set by _call alone, so a false for a missing or non-object member leaves the exchange's
// own result there.
bool ApiClient::_callForObject(const Dictionary<String>& params, const char16_t* member,
                               Dictionary<Any>* object) {
    Dictionary<Any> reply;
    if (!_call(params, &reply, CALL_TIMEOUT_MS)) {
        return false;
    }
    auto found = reply.find(String(member));
    if (found == reply.end() || !found->second.is<Dictionary<Any>>()) {
        return false;
    }
    // The reply is a local about to be destroyed, so its dictionary is swapped out instead of
    // copied.
    object->swap(found->second.cast<Dictionary<Any>>());
    return true;
}

template <typename Record>
bool ApiClient::_callForList(const char16_t* action, const char16_t* member, Array<Record>* out) {
    LockGuard guard(&m_callLock);
    Dictionary<Any> reply;
    // The form is built with the lock held, so it carries the session id left by whichever login
    // or logout ran before.
    if (!_call(_sessionForm(action), &reply, CALL_TIMEOUT_MS)) {
        return false;
    }
    // Records are gathered in a local array and swapped in at the end, so a reply that cannot be
    // converted leaves the caller's array as it was.
    Array<Record> records;
    if (!RecordList::fromJson(reply.value(String(member)), &records)) {
        return false;
    }
    if (out != nullptr) {
        out->swap(records);
    }
    return true;
}

bool ApiClient::login(const String& name, const String& password, String* url) {
    LockGuard guard(&m_callLock);
    Dictionary<String> form;
    form[String(u"do")] = String(u"login");
    form[String(u"name")] = name;
    form[String(u"pwd")] = password;
    Dictionary<Any> reply;
    const bool ok = _call(form, &reply, CALL_TIMEOUT_MS);
    if (url != nullptr) {
        *url = member(reply, u"url");
    }
    // A refused login does not replace the session id already held; only the expiry code handled
    // in _call clears it.
    if (ok) {
        _setSession(member(reply, u"session_id"));
    }
    return ok;
}

void ApiClient::logout() {
    LockGuard guard(&m_callLock);
    // Tested under the call lock, so a login still running on another thread finishes first and
    // its session is the one logged out.
    if (sessionId().isEmpty()) {
        return;
    }
    _call(_sessionForm(u"logout"), nullptr, CALL_TIMEOUT_MS);
    _setSession(String());
}

bool ApiClient::loadConfig(Dictionary<String>* config) {
    LockGuard guard(&m_callLock);
    Dictionary<Any> object;
    if (!_callForObject(_sessionForm(u"load_config"), u"config", &object)) {
        return false;
    }
    // The caller's dictionary is cleared only once the reply has proved usable; a failed call
    // leaves its old entries in place. Values that are not strings are stored as text.
    if (config != nullptr) {
        config->clear();
        for (const auto& [key, value] : object) {
            (*config)[key] = Any::toString(value);
        }
    }
    return true;
}

bool ApiClient::loadBroadcasts(Array<Broadcast>* broadcasts) {
    return _callForList(u"load_broadcasts", u"broadcasts", broadcasts);
}

bool ApiClient::enumTunnelServers(Array<TunnelServer>* servers) {
    return _callForList(u"enum_tunnel_servers", u"tunnel_servers", servers);
}

bool ApiClient::enumForwards(Array<Forward>* forwards) {
    return _callForList(u"enum_forwards", u"forwards", forwards);
}

bool ApiClient::queryCurrentUser(User* user) {
    LockGuard guard(&m_callLock);
    Dictionary<Any> object;
    if (!_callForObject(_sessionForm(u"query_current_user"), u"user", &object)) {
        return false;
    }
    if (user != nullptr) {
        *user = User::fromJson(object);
    }
    return true;
}

bool ApiClient::createForward(long long tunnelServerId, Forward* forward) {
    LockGuard guard(&m_callLock);
    Dictionary<String> form = _sessionForm(u"create_forward");
    form[String(u"tunnel_server_id")] = qk::core::Long(tunnelServerId).toString();
    Dictionary<Any> object;
    if (!_callForObject(form, u"forward", &object)) {
        return false;
    }
    if (forward != nullptr) {
        *forward = Forward::fromJson(object);
    }
    return true;
}

bool ApiClient::removeForward(long long forwardId) {
    LockGuard guard(&m_callLock);
    Dictionary<String> form = _sessionForm(u"remove_forward");
    form[String(u"forward_id")] = qk::core::Long(forwardId).toString();
    return _call(form, nullptr, CALL_TIMEOUT_MS);
}

int ApiClient::ping(const String& debug) {
    LockGuard guard(&m_callLock);
    Dictionary<String> form = _sessionForm(u"ping");
    form[String(u"debug")] = debug;
    // Read after the call lock is held, so time spent waiting for another thread's call does not
    // count towards the round trip.
    const long long start = qk::core::System::tickCount();
    if (!_call(form, nullptr, PING_TIMEOUT_MS)) {
        return -1;
    }
    // The tick count's difference in 32 bits, as the window's timers count.
    return static_cast<int>(static_cast<unsigned int>(qk::core::System::tickCount() - start));
}

bool ApiClient::submitErrorReport(const String& report) {
    LockGuard guard(&m_callLock);
    Dictionary<String> form = _sessionForm(u"submit_error_report");
    form[String(u"report")] = report;
    return _call(form, nullptr, CALL_TIMEOUT_MS);
}

} // namespace webtask
