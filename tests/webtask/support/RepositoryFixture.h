#pragma once

// The fixture of a record repository's tests: the repository over a folder
// of the given name in the test's sandbox (not created beforehand), and the
// paths of the files in it.

#include <string>

#include "tests/support/TestSupport.h"
#include "tests/support/TestText.h"

namespace qk::test {

template <typename Repository> class RepositoryFixture : public SandboxTest {
protected:
    explicit RepositoryFixture(const std::string& folder)
        : m_folder(folder), m_store(toCoreString(m_sandbox.file(folder))) {}

    // The path of a file in the repository's folder.
    std::string file(const std::string& name) const { return m_sandbox.file(m_folder + "/" + name); }

    const std::string m_folder;
    Repository m_store;
};

} // namespace qk::test
