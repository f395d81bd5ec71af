#include "core/Assert.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>

#include <unistd.h>

#include "core/Binary.h"
#include "core/String.h"
#include "core/platform/AppendFile.h"
#include "core/platform/CodePage.h"
#include "core/platform/Environment.h"
#include "core/platform/LocalTime.h"

namespace qk::core {

namespace {

// Constant-initialised, so an assertion inside another translation unit's
// static initialiser already finds the file handler.
constinit std::atomic<Assert::Handler> g_handler{&Assert::fileHandler};

// This file's own path names the source root at build time; assertions
// report their files relative to it ("core/lang/Thread.cpp").
const char* relativeSourcePath(const char* file) {
    static constexpr const char* kSelf = __FILE__;
    static constexpr const char* kSelfTail = "core/Assert.cpp";
    std::size_t selfLength = std::strlen(kSelf);
    std::size_t tailLength = std::strlen(kSelfTail);
    if (selfLength < tailLength || std::strcmp(kSelf + selfLength - tailLength, kSelfTail) != 0) {
        return file;
    }
    std::size_t rootLength = selfLength - tailLength;
    return std::strncmp(file, kSelf, rootLength) == 0 ? file + rootLength : file;
}

std::u16string units(const String& text) {
    return std::u16string(text.data(), static_cast<std::size_t>(text.length()));
}

std::u16string ascii(const std::string& text) {
    return std::u16string(text.begin(), text.end());
}

} // namespace

void Assert::raise(const String& report, const String& file, int line) {
    Handler handler = g_handler.load(std::memory_order_acquire);
    handler(report, file, line);
    std::fflush(stdout);
    // No unwinding, static destructors or exit handlers: the process state is
    // not to be trusted any more.
    ::_exit(-1);
}

void Assert::raise(const char* expression, const char* file, int line) {
    String report = Binary(expression).toAnsiString();
    String path = Binary(file == nullptr ? "" : relativeSourcePath(file)).toAnsiString();
    raise(report, path, line);
}

bool Assert::setHandler(Handler handler, Handler* old) {
    if (handler == nullptr) {
        return false;
    }
    Handler previous = g_handler.exchange(handler, std::memory_order_acq_rel);
    if (old != nullptr) {
        *old = previous;
    }
    return true;
}

void Assert::fileHandler(const String& report, const String& file, int line) {
    std::string directory = platform::executablePath();
    std::size_t slash = directory.rfind('/');
    directory = slash == std::string::npos ? std::string(".") : directory.substr(0, slash);

    std::u16string block = u"Program assert lunched.\r\n";
    block += u"- Time:   " + ascii(platform::localTimeText()) + u"\r\n";
    block += u"- File:   " + units(file) + u"\r\n";
    block += u"- Line:   " + ascii(std::to_string(line)) + u"\r\n";
    block += u"- Report: " + units(report) + u"\r\n";
    block += u"\r\n";

    std::string bytes(block.size() * 3 + 1, '\0');
    int count =
        platform::wideCharToMultiByte(platform::CodePage::UTF8, block.data(), static_cast<int>(block.size()),
                                      bytes.data(), static_cast<int>(bytes.size()));
    if (count > 0) {
        // One write: blocks of threads failing at the same moment never mix.
        platform::appendToFile(directory + "/assert.log", bytes.data(), count - 1);
    }
}

} // namespace qk::core
