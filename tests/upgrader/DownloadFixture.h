#pragma once

// A sandbox with a folder that a stand-in resource server serves ("www")
// and one that downloads go to ("out"), for the tests of the download
// classes and of the program.

#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "core/String.h"
#include "tests/support/TestSupport.h"
#include "tests/support/TestText.h"
#include "tests/webtask/support/ResourceStandIn.h"

namespace qk::test {

class DownloadFixture : public ::testing::Test {
protected:
    DownloadFixture() : m_server((m_sandbox.write("www/.keep", ""), m_sandbox.file("www"))) {}

    void SetUp() override { ASSERT_GT(m_server.port(), 0) << "the resource stand-in did not start"; }

    // Puts a file on the server; its URL path is "/" + name.
    std::string serve(const std::string& name, const std::string& bytes) {
        m_sandbox.write("www/" + name, bytes);
        return m_server.url("/" + name);
    }
    std::string out(const std::string& name) const { return m_sandbox.file("out/" + name); }
    core::String outText(const std::string& name) const { return toCoreString(out(name)); }
    bool exists(const std::string& path) const { return access(path.c_str(), F_OK) == 0; }
    std::string content(const std::string& path) const { return Sandbox::read(path); }
    unsigned mode(const std::string& path) const {
        struct stat info = {};
        return stat(path.c_str(), &info) == 0 ? (info.st_mode & 07777) : 0;
    }

    Sandbox m_sandbox;
    ResourceStandIn m_server;
};

} // namespace qk::test
