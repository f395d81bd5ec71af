#include "ui/logic/app/ListenerHub.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

using qk::core::String;

std::string text(const String& s) {
    std::string out;
    for (int i = 0; i < s.length(); ++i) {
        out += static_cast<char>(s[i]);
    }
    return out;
}

// Every list fires only its own functions, in the order of registration.
TEST(ListenerHubTest, EachFireCallsItsOwnListInOrder) {
    ListenerHub hub;
    std::vector<std::string> calls;
    auto record = [&calls](const char* what) { return [&calls, what] { calls.emplace_back(what); }; };
    hub.onLogin.append(record("login-1"));
    hub.onLogin.append(record("login-2"));
    hub.onLogout.append(record("logout"));
    hub.onServerStarted.append(record("started"));
    hub.onServerReady.append(record("ready"));
    hub.onServerStopping.append(record("stopping"));
    hub.onServerStopped.append(record("stopped"));
    hub.onCommand.append([&calls](const String& c) { calls.push_back("command:" + text(c)); });
    hub.onOutputLine.append([&calls](const String& l) { calls.push_back("line:" + text(l)); });
    hub.onOutputLine.append([&calls](const String& l) { calls.push_back("line2:" + text(l)); });

    struct Case {
        std::function<void()> fire;
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases = {
        {[&] { hub.fireLogin(); }, {"login-1", "login-2"}},
        {[&] { hub.fireLogout(); }, {"logout"}},
        {[&] { hub.fireServerStarted(); }, {"started"}},
        {[&] { hub.fireServerReady(); }, {"ready"}},
        {[&] { hub.fireServerStopping(); }, {"stopping"}},
        {[&] { hub.fireServerStopped(); }, {"stopped"}},
        {[&] { hub.fireCommand(String(u"say hi")); }, {"command:say hi"}},
        {[&] { hub.fireOutputLine(String(u"joined")); }, {"line:joined", "line2:joined"}},
    };
    for (const Case& c : cases) {
        calls.clear();
        c.fire();
        EXPECT_EQ(calls, c.expected);
    }
}

TEST(ListenerHubTest, FiringEmptyListsDoesNothing) {
    ListenerHub hub;
    hub.fireLogin();
    hub.fireLogout();
    hub.fireServerStarted();
    hub.fireServerReady();
    hub.fireServerStopping();
    hub.fireServerStopped();
    hub.fireCommand(String(u"x"));
    hub.fireOutputLine(String(u"y"));
    EXPECT_TRUE(hub.onLogin.isEmpty());
}

// The hub owns its functions: what they captured dies with it.
TEST(ListenerHubTest, DestroysRegisteredFunctions) {
    auto token = std::make_shared<int>(7);
    {
        ListenerHub hub;
        hub.onServerStopped.append([token] {});
        EXPECT_EQ(token.use_count(), 2);
    }
    EXPECT_EQ(token.use_count(), 1);
}

} // namespace
