#pragma once

#include "core/Any.h"
#include "core/Dictionary.h"
#include "core/String.h"

namespace webtask {
class Client;
}

namespace qk::cli {

// What every command of one run shares: the context (one context, one login
// for the whole command line), standard output for results, one JSON object a
// line, and the failure text of the command that failed. Main thread only.
class CliSession {
public:
    // client is not owned and outlives the session.
    explicit CliSession(webtask::Client* client) : m_client(client) {}

    CliSession(const CliSession&) = delete;
    CliSession& operator=(const CliSession&) = delete;

    webtask::Client& client() { return *m_client; }

    // One line on standard output, flushed at once.
    void print(const core::Dictionary<core::Any>& object);
    // The line {"key": value}.
    void print(const char16_t* key, const core::Any& value);

    // Keeps the text for the failure report; false, so a command can return
    // session.fail(...).
    bool fail(const core::String& text);
    // The web-API client's last message and code.
    bool failApi();
    const core::String& error() const { return m_error; }

private:
    webtask::Client* m_client;
    core::String m_error;
};

} // namespace qk::cli
