#pragma once

// Test-side driver of resource_stand_in.py: a resource web server on
// 127.0.0.1 that serves the files of a folder (with ranges and keep-alive)
// and misbehaves per path on request.

#include <string>

#include "tests/webtask/support/StandInProcess.h"

namespace qk::test {

class ResourceStandIn {
public:
    // Serves the files below root.
    explicit ResourceStandIn(const std::string& root) : m_process("resource_stand_in.py", {"--root", root}) {}

    int port() const { return m_process.port(); }
    std::string host() const { return "127.0.0.1:" + std::to_string(port()); }
    // The address of a path ("/a.zip").
    std::string url(const std::string& path) const { return "http://" + host() + path; }

    // The next n GETs of the path break off after half the body.
    void drop(const std::string& path, int n) { m_process.command("drop " + path + " " + std::to_string(n)); }
    void status(const std::string& path, int n, int code) {
        m_process.command("status " + path + " " + std::to_string(n) + " " + std::to_string(code));
    }
    // A pause after every 16 KiB of the path's bodies.
    void slow(const std::string& path, int ms) {
        m_process.command("slow " + path + " " + std::to_string(ms));
    }
    void noRange(const std::string& path) { m_process.command("norange " + path); }
    void hang(const std::string& path) { m_process.command("hang " + path); }
    void clear(const std::string& path) { m_process.command("clear " + path); }

    int requests(const std::string& path) {
        return _number(m_process.command("requests " + path), "requests ");
    }
    // The Range headers the path's GETs carried, "," between, "-" for none.
    std::string ranges(const std::string& path) {
        std::string answer = m_process.command("ranges " + path);
        return answer.rfind("ranges ", 0) == 0 ? answer.substr(7) : answer;
    }
    // The most GETs that were being answered at one time.
    int peak() { return _number(m_process.command("peak"), "peak "); }

private:
    static int _number(const std::string& answer, const std::string& prefix) {
        return answer.rfind(prefix, 0) == 0 ? std::stoi(answer.substr(prefix.size())) : -1;
    }

    StandInProcess m_process;
};

} // namespace qk::test
