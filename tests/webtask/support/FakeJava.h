#pragma once

// Temporary Java homes that hold the fake runtime (its settings are documented
// at the top of tests/webtask/service/tools/qk_fake_java.cpp) as bin/java, for
// every test that probes or starts a Java runtime.

#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "tests/support/TestSupport.h"

namespace qk::test {

// The fake runtime as the build leaves it.
inline std::string fakeJavaProgram() {
    return binaryDir() + "/webtask/service/tools/qk_fake_java";
}

// Replaces the settings of the fake runtime in home ("key=value" lines).
inline void configureFakeJava(const std::string& home, const std::string& settings) {
    std::ofstream out(home + "/bin/fake_java.cfg", std::ios::binary | std::ios::trunc);
    out << settings;
    EXPECT_TRUE(out.good()) << home;
}

// Makes home/bin/java, a copy of the fake runtime (so that bin/fake_java.cfg
// is this home's own), with the settings given. Returns the path of bin/java.
inline std::string makeFakeJavaHome(const std::string& home, const std::string& settings = "") {
    namespace fs = std::filesystem;
    std::string program = home + "/bin/java";
    std::error_code error;
    fs::create_directories(home + "/bin", error);
    fs::copy_file(fakeJavaProgram(), program, fs::copy_options::overwrite_existing, error);
    EXPECT_FALSE(error) << "the fake runtime is not built: " << fakeJavaProgram();
    fs::permissions(program, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec, error);
    configureFakeJava(home, settings);
    return program;
}

} // namespace qk::test
