/*
 * Gives each test a private temporary folder, and helpers that poll a condition or look up the
 * process's own files through /proc. The constructor fixes the folder's path, and the file methods
 * build on it: writeAt strips that prefix and hands the rest to write. capturedStdoutSoFar reads
 * the capture file back through Sandbox::read.
 */
#include "TestSupport.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include <sys/stat.h>
#include <unistd.h>

namespace qk::test {

namespace fs = std::filesystem;

Sandbox::Sandbox() {
    std::string base = fs::temp_directory_path().string() + "/qk-test-XXXXXX";
    // mkdtemp replaces the six X's in place, so base holds the real folder name afterwards.
    if (mkdtemp(base.data()) == nullptr) {
        ADD_FAILURE() << "mkdtemp failed";
    }
    m_path = base;
}

Sandbox::~Sandbox() {
    std::error_code ec;
    // Tests may leave read-only folders behind; make them writable first.
    for (auto it = fs::recursive_directory_iterator(m_path, ec); it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        // is_directory and chmod both follow links, so without the symlink check a link could
        // change the mode of a folder outside the sandbox. The chmod comes before the increment
        // that descends into the folder.
        if (it->is_directory(ec) && !it->is_symlink(ec)) {
            chmod(it->path().c_str(), 0700);
        }
    }
    fs::remove_all(m_path, ec);
}

std::string Sandbox::file(const std::string& name) const {
    return m_path + "/" + name;
}

std::string Sandbox::write(const std::string& name, const std::string& bytes, int mode) const {
    std::string full = file(name);
    fs::create_directories(fs::path(full).parent_path());
    std::ofstream out(full, std::ios::binary | std::ios::trunc);
    out << bytes;
    out.close();
    chmod(full.c_str(), static_cast<mode_t>(mode));
    return full;
}

std::string Sandbox::writeAt(const std::string& fullPath, const std::string& bytes, int mode) const {
    // The trailing slash keeps siblings out: for /tmp/qk-test-a, the path /tmp/qk-test-ab/x does
    // not match.
    const std::string inside = m_path + "/";
    if (fullPath.compare(0, inside.size(), inside) != 0) {
        ADD_FAILURE() << fullPath << " is not inside the sandbox " << m_path;
        return fullPath;
    }
    return write(fullPath.substr(inside.size()), bytes, mode);
}

std::string Sandbox::read(const std::string& fullPath) {
    std::ifstream in(fullPath, std::ios::binary);
    std::stringstream ss;
    // A missing or empty file gives an empty string.
    ss << in.rdbuf();
    return ss.str();
}

bool waitFor(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
    auto deadline = std::chrono::steady_clock::now() + limit;
    // The condition is tested before the deadline, so even a zero limit checks it once.
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

std::string capturedStdoutSoFar() {
    // Text still in the stdio buffer has not reached the file yet.
    std::fflush(stdout);
    // The capture points the descriptor at a file of its own.
    std::error_code ec;
    const fs::path file = fs::read_symlink("/proc/self/fd/1", ec);
    return ec ? std::string() : Sandbox::read(file.string());
}

std::string binaryDir() {
    std::error_code ec;
    fs::path self = fs::read_symlink("/proc/self/exe", ec);
    return self.parent_path().string();
}

} // namespace qk::test
