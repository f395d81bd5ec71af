#pragma once

// Test-side driver of api_stand_in.py, the account web API written on its
// own with Python's standard library. Scripts and records travel as text on
// the stand-in's command lines; nothing here uses the library's HTTP or JSON
// code.

#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/webtask/support/StandInProcess.h"

namespace qk::test {

// One request as the stand-in saw it; the password is recorded as "***".
struct ApiRequest {
    int conn = 0;
    std::string method;
    std::string target;
    // Header names in lower case.
    std::map<std::string, std::string> headers;
    std::map<std::string, std::string> form;

    bool has(const std::string& key) const { return form.count(key) != 0; }
    std::string get(const std::string& key) const {
        auto it = form.find(key);
        return it == form.end() ? std::string() : it->second;
    }
    std::string header(const std::string& name) const {
        auto it = headers.find(name);
        return it == headers.end() ? std::string() : it->second;
    }
};

class ApiStandIn {
public:
    static constexpr char DEMO_NAME[] = "demo";
    static constexpr char DEMO_PASSWORD[] = "demo123";
    static constexpr int SESSION_EXPIRED = 101;

    ApiStandIn() : m_process("api_stand_in.py") {}

    int port() const { return m_process.port(); }
    // host:port, as ZOLV_API_HOST takes it.
    std::string host() const { return m_process.address(); }

    // The next call with this "do" ("*": any) is answered as the JSON text
    // says (see the script's usage); scripts queue in order.
    void script(const std::string& action, const std::string& json) { _ok("script " + action + " " + json); }
    void fail(const std::string& action, int code, const std::string& msg) {
        script(action, R"({"kind":"fail","code":)" + std::to_string(code) + R"(,"msg":")" + msg + "\"}");
    }
    void expire(const std::string& action) { script(action, R"({"kind":"expired"})"); }
    // The usual reply with these members (a JSON object's inside) put over it.
    void merge(const std::string& action, const std::string& members) {
        script(action, R"({"kind":"merge","body":{)" + members + "}}");
    }
    void raw(const std::string& action, int status, const std::string& reason, const std::string& body) {
        script(action, R"({"kind":"raw","status":)" + std::to_string(status) + R"(,"reason":")" + reason +
                           R"(","body":")" + body + "\"}");
    }
    void slow(const std::string& action, int delayMs) {
        script(action, R"({"kind":"normal","delay_ms":)" + std::to_string(delayMs) + "}");
    }
    // name: config, broadcasts, tunnel_servers, user, login_url or bind_port
    // (the public port of the next forward created).
    void set(const std::string& name, const std::string& json) { _ok("set " + name + " " + json); }
    void account(const std::string& name, const std::string& password) {
        _ok("account " + name + " " + password);
    }
    void resources(const std::string& folder) { _ok("resources " + folder); }

    int count() { return _number("count"); }
    int sessions() { return _number("sessions"); }
    int forwards() { return _number("forwards"); }
    ApiRequest request(int index) {
        ApiRequest out;
        const std::string line = m_process.command("request " + std::to_string(index));
        if (line.rfind("req ", 0) != 0) {
            ADD_FAILURE() << "stand-in: " << line;
            return out;
        }
        size_t pos = 3;
        while (pos < line.size()) {
            const size_t start = pos + 1;
            size_t end = line.find(' ', start);
            if (end == std::string::npos) {
                end = line.size();
            }
            const std::string word = line.substr(start, end - start);
            const size_t eq = word.find('=');
            const std::string key = word.substr(0, eq);
            const std::string value = word.substr(eq + 1);
            if (key == "conn") {
                out.conn = std::stoi(value);
            } else if (key == "method") {
                out.method = value;
            } else if (key == "target") {
                out.target = fromHex(value);
            } else if (key.rfind("h.", 0) == 0) {
                out.headers[key.substr(2)] = fromHex(value);
            } else if (key.rfind("f.", 0) == 0) {
                out.form[key.substr(2)] = fromHex(value);
            }
            pos = end;
        }
        return out;
    }
    std::vector<ApiRequest> requests() {
        std::vector<ApiRequest> out;
        const int n = count();
        for (int i = 0; i < n; ++i) {
            out.push_back(request(i));
        }
        return out;
    }
    ApiRequest last() { return request(count() - 1); }

private:
    void _ok(const std::string& line) {
        const std::string answer = m_process.command(line);
        EXPECT_EQ(answer, "ok") << line;
    }
    int _number(const std::string& word) {
        const std::string answer = m_process.command(word);
        if (answer.rfind(word + " ", 0) != 0) {
            ADD_FAILURE() << "stand-in: " << answer;
            return -1;
        }
        return std::stoi(answer.substr(word.size() + 1));
    }

    StandInProcess m_process;
};

} // namespace qk::test
