#include "tests/webtask/tools/service_cli/AccountCommands.h"

#include <cerrno>
#include <string>
#include <vector>

#include <termios.h>
#include <unistd.h>

#include "core/Any.h"
#include "core/Array.h"
#include "core/Binary.h"
#include "core/Dictionary.h"
#include "core/String.h"
#include "tests/webtask/tools/service_cli/CliContext.h"
#include "tests/webtask/tools/service_cli/CliSession.h"
#include "tests/webtask/tools/service_cli/CommandTable.h"
#include "tests/webtask/tools/service_cli/RecordJson.h"
#include "webtask/service/Client.h"

namespace qk::cli {

using core::Any;
using core::Array;
using core::Dictionary;
using core::String;

namespace {

// A decimal id as the whole argument; false for anything else.
bool parseId(const String& text, long long* id) {
    // At most 18 digits, so the largest value, 999999999999999999, stays below the 64-bit limit of
    // about 9.22e18 and the conversion cannot overflow.
    if (text.isEmpty() || text.length() > 18) {
        return false;
    }
    for (int i = 0; i < text.length(); ++i) {
        // Signs and spaces are refused too: "-5" and "5 " both fail, and *id is left as it was.
        if (text.data()[i] < u'0' || text.data()[i] > u'9') {
            return false;
        }
    }
    *id = text.toLong();
    return true;
}

// The password as "-" asks for it: one line of standard input, read a byte
// at a time so that what follows stays for a later command (serve). On a
// terminal the typing is not shown.
bool readPassword(String* password) {
    // Only a terminal has attributes to read, and only what was read is put
    // back.
    termios shown{};
    const bool terminal = tcgetattr(0, &shown) == 0;
    if (terminal) {
        termios hidden = shown;
        hidden.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        tcsetattr(0, TCSAFLUSH, &hidden);
        CliContext::notice(u"密码：");
    }
    std::string line;
    bool ended = false;
    for (char byte = 0;;) {
        const ssize_t n = read(0, &byte, 1);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            ended = true;
            break;
        }
        if (byte == '\n') {
            break;
        }
        line.push_back(byte);
    }
    if (terminal) {
        tcsetattr(0, TCSAFLUSH, &shown);
    }
    if (!line.empty() && line.back() == '\r') {
        line.pop_back();
    }
    *password = core::Binary(line.data(), static_cast<int>(line.size())).toString();
    return !(ended && line.empty());
}

bool login(CliSession& session, const CliArgs& args) {
    webtask::ApiClient& api = session.client().getApiClient();
    String password = args[1];
    if (password == u"-" && !readPassword(&password)) {
        return session.fail(u"no password on standard input");
    }
    if (!api.login(args[0], password, nullptr)) {
        return session.failApi();
    }
    webtask::User user;
    if (!api.queryCurrentUser(&user)) {
        return session.failApi();
    }
    session.print(u"user", Any(RecordJson::of(user)));
    return true;
}

bool config(CliSession& session, const CliArgs&) {
    String error;
    if (!session.client().loadConfig(&error)) {
        // loadConfig hands back its own error text, so this uses fail and not failApi.
        return session.fail(error);
    }
    // Copied into a dictionary of Any, the form that print can encode.
    Dictionary<Any> entries;
    for (const auto& [key, value] : session.client().getConfig().entries()) {
        entries[key] = value;
    }
    session.print(u"config", Any(entries));
    return true;
}

// Shared by the commands that fetch a whole list. Record is deduced from the member pointer, so
// another list needs only an ApiClient method of this shape and a RecordJson::list that accepts
// its records.
template <typename Record>
bool list(CliSession& session, bool (webtask::ApiClient::*call)(Array<Record>*), const char16_t* key) {
    Array<Record> records;
    if (!(session.client().getApiClient().*call)(&records)) {
        return session.failApi();
    }
    session.print(key, Any(RecordJson::list(records)));
    return true;
}

bool createForward(CliSession& session, const CliArgs& args) {
    long long serverId = 0;
    // Checked before the request, so a mistyped id sends nothing to the service.
    if (!parseId(args[0], &serverId)) {
        return session.fail(String(u"not a tunnel server id: ") + args[0]);
    }
    webtask::Forward forward;
    if (!session.client().getApiClient().createForward(serverId, &forward)) {
        return session.failApi();
    }
    session.print(u"forward", Any(RecordJson::of(forward)));
    return true;
}

bool removeForward(CliSession& session, const CliArgs& args) {
    long long forwardId = 0;
    if (!parseId(args[0], &forwardId)) {
        return session.fail(String(u"not a forward id: ") + args[0]);
    }
    if (!session.client().getApiClient().removeForward(forwardId)) {
        return session.failApi();
    }
    // The service returns no record here, so the id is printed as confirmation.
    session.print(u"removed", Any(forwardId));
    return true;
}

bool logout(CliSession& session, const CliArgs&) {
    session.client().getApiClient().logout();
    session.print(u"logout", Any(true));
    return true;
}

} // namespace

void addAccountCommands(CommandTable& table) {
    table.add({"login", 2, "NAME PASSWORD",
               "log in and print the account; PASSWORD \"-\" reads it from the first line of standard input",
               login});
    table.add({"config", 0, "", "fetch the server configuration into config.cfg and print it", config});
    table.add({"broadcasts", 0, "", "print the broadcasts", [](CliSession& s, const CliArgs&) {
                   return list(s, &webtask::ApiClient::loadBroadcasts, u"broadcasts");
               }});
    table.add({"servers", 0, "", "print the tunnel servers", [](CliSession& s, const CliArgs&) {
                   return list(s, &webtask::ApiClient::enumTunnelServers, u"tunnel_servers");
               }});
    table.add({"forwards", 0, "", "print the account's forwards (tunnel keys masked)",
               [](CliSession& s, const CliArgs&) {
                   return list(s, &webtask::ApiClient::enumForwards, u"forwards");
               }});
    table.add({"create-forward", 1, "SERVER_ID", "create a forward on a tunnel server", createForward});
    table.add({"remove-forward", 1, "ID", "remove a forward", removeForward});
    table.add({"logout", 0, "", "log out", logout});
}

} // namespace qk::cli
