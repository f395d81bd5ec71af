#pragma once

#include <string>

#include <unistd.h>

#include "core/String.h"
#include "tests/support/TestSupport.h"
#include "tests/support/TestText.h"

namespace qk::test {

// The sandbox fixture of the file, folder and stream tests, naming files in
// the sandbox by their name relative to it.
class FileSandboxTest : public SandboxTest {
protected:
    // The file's full path as the library takes it.
    qk::core::String at(const std::string& name) const { return toCoreString(m_sandbox.file(name)); }
    bool onDisk(const std::string& name) const { return access(m_sandbox.file(name).c_str(), F_OK) == 0; }
};

} // namespace qk::test
