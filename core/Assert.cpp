#include "core/Assert.h"

#include <atomic>
#include <cstdio>
#include <cstring>

#include "core/Binary.h"
#include "core/DateTime.h"
#include "core/File.h"
#include "core/Integer.h"
#include "core/Path.h"
#include "core/String.h"
#include "core/System.h"
#include "core/platform/ProcessExit.h"

namespace qk::core {

namespace {

// Constant-initialised, so an assertion inside another translation unit's
// static initialiser already finds the file handler.
constinit std::atomic<Assert::Handler> g_handler{&Assert::fileHandler};

// This file's own path names the source root at build time; assertions
// report their files relative to it ("core/lang/Thread.cpp").
const char* relativeSourcePath(const char* file) {
    static constexpr const char* SELF = __FILE__;
    static constexpr const char* SELF_TAIL = "core/Assert.cpp";
    std::size_t selfLength = std::strlen(SELF);
    std::size_t tailLength = std::strlen(SELF_TAIL);
    if (selfLength < tailLength || std::strcmp(SELF + selfLength - tailLength, SELF_TAIL) != 0) {
        return file;
    }
    std::size_t rootLength = selfLength - tailLength;
    return std::strncmp(file, SELF, rootLength) == 0 ? file + rootLength : file;
}

// The report block every handler shows, each line ended by "\r\n" and the
// block by an empty line, so blocks appended one after another stay apart.
String reportBlock(const String& report, const String& file, int line) {
    String block = u"Program assert lunched.\r\n";
    block += u"- Time:   " + DateTime::now().toString() + u"\r\n";
    block += u"- File:   " + file + u"\r\n";
    block += u"- Line:   " + Integer(line).toString() + u"\r\n";
    block += u"- Report: " + report + u"\r\n";
    block += u"\r\n";
    return block;
}

} // namespace

void Assert::raise(const String& report, const String& file, int line) {
    Handler handler = g_handler.load(std::memory_order_acquire);
    handler(report, file, line);
    std::fflush(stdout);
    // No unwinding, static destructors or exit handlers: the process state is
    // not to be trusted any more.
    platform::exitAtOnce(-1);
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
    String directory = System::applicationDirectory();
    String path = directory.isEmpty() ? String(u"assert.log") : directory + Path::separator + u"assert.log";
    // File::append writes the block with one write on an O_APPEND descriptor:
    // blocks of threads failing at the same moment never mix. A failure to
    // write is ignored; the process ends either way.
    File::append(path, reportBlock(report, file, line).toBinary());
}

void Assert::consoleHandler(const String& report, const String& file, int line) {
    Binary bytes = reportBlock(report, file, line).toOemBinary();
    std::fwrite(bytes.data(), 1, static_cast<std::size_t>(bytes.length()), stdout);
    std::fflush(stdout);
}

} // namespace qk::core
