#pragma once

#include "core/Any.h"
#include "core/Array.h"
#include "core/Dictionary.h"
#include "core/String.h"
#include "core/lang/CriticalSection.h"
#include "net/URL.h"
#include "util/RawHttpClient.h"
#include "util/WebApiClient.h"
#include "util/WebClient.h"
#include "webtask/model/Broadcast.h"
#include "webtask/model/Forward.h"
#include "webtask/model/TunnelServer.h"
#include "webtask/model/User.h"

namespace webtask {

// The client of the account service's web API: one form-encoded POST per
// call with a JSON reply, through the JSON web-API client. Every call sends
// "sign" and "version"; a reply with code 101 ends the login session.
//
// Calls are synchronous and may come from any thread: they are serialised
// by a lock, so a call waits while another one runs (the window calls on its
// own thread and on the worker thread of its waiting dialog). The sign, the
// session id and the last error are read under a second lock and never wait
// for a running call. Out-parameters may be null and are written only on
// success (login's page URL aside). The password is sent and never kept.
class ApiClient {
public:
    static constexpr int CALL_TIMEOUT_MS = 7000;
    static constexpr int PING_TIMEOUT_MS = 3000;
    // The connection to the API host is reused this long after a call.
    static constexpr int KEEP_ALIVE_MS = 120000;
    // The reply code of a session that is no longer valid.
    static constexpr int SESSION_EXPIRED_CODE = 101;

    explicit ApiClient(const qk::net::URL& apiUrl);
    virtual ~ApiClient();

    ApiClient(const ApiClient&) = delete;
    ApiClient& operator=(const ApiClient&) = delete;

    // The installation's client sign.
    qk::core::String sign() const;
    void setSign(const qk::core::String& sign);
    // The login session; the account is logged in exactly while it is not
    // empty.
    qk::core::String sessionId() const;
    // The last call's result: 0 and the reply's "msg" after a success; the
    // server's code and "msg" after a refusal; -1 and the transport text
    // ("404-Not Found", "-1-", "Bad JSON") when no usable reply came.
    int errorCode() const;
    qk::core::String errorMessage() const;

    // url, when given, receives the reply's "url" whatever the result.
    bool login(const qk::core::String& name, const qk::core::String& password, qk::core::String* url);
    // Only while logged in; the session is dropped whatever the answer.
    void logout();
    bool loadConfig(qk::core::Dictionary<qk::core::String>* config);
    bool loadBroadcasts(qk::core::Array<Broadcast>* broadcasts);
    bool enumTunnelServers(qk::core::Array<TunnelServer>* servers);
    bool queryCurrentUser(User* user);
    bool createForward(long long tunnelServerId, Forward* forward);
    bool enumForwards(qk::core::Array<Forward>* forwards);
    bool removeForward(long long forwardId);
    // The call's round trip in ms; -1 on failure.
    int ping(const qk::core::String& debug);
    bool submitErrorReport(const qk::core::String& report);

private:
    // A form with "do" and the session id.
    qk::core::Dictionary<qk::core::String> _sessionForm(const char16_t* action) const;
    // One call with "sign" and "version" set; the caller holds m_callLock.
    bool _call(const qk::core::Dictionary<qk::core::String>& params,
               qk::core::Dictionary<qk::core::Any>* reply, int timeoutMs);
    // A call whose reply must hold member as an object; false otherwise.
    bool _callForObject(const qk::core::Dictionary<qk::core::String>& params, const char16_t* member,
                        qk::core::Dictionary<qk::core::Any>* object);
    // A call whose reply must hold member as an array, turned into records.
    template <typename Record>
    bool _callForList(const char16_t* action, const char16_t* member, qk::core::Array<Record>* out);
    void _setSession(const qk::core::String& sessionId);

    // Held for a whole call: the HTTP client runs one exchange at a time.
    qk::core::CriticalSection m_callLock;
    // Guards m_sign, m_sessionId, m_errorCode and m_errorMessage.
    mutable qk::core::CriticalSection m_stateLock;
    qk::core::String m_sign;
    qk::util::RawHttpClient m_rawHttpClient;
    qk::util::WebClient m_webClient;
    qk::util::WebApiClient m_webApiClient;
    qk::core::String m_sessionId;
    int m_errorCode = 0;
    qk::core::String m_errorMessage;
};

} // namespace webtask
