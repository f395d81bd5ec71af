// Fails an assertion the way the test asks, so that the assertion log lands
// beside a private copy of this program:
//   qk_assert_tool assert               QK_ASSERT on a false expression
//   qk_assert_tool raise R F L          Assert::raise(R, F, atoi(L))
//   qk_assert_tool gbk                  raises "\xD6\xD0" with the GBK charset chosen
//   qk_assert_tool handler              a handler of its own prints the report
//   qk_assert_tool hooks                an exit handler and a static destructor
//                                       that must not run; pending stdout that must
//   qk_assert_tool threads              two threads fail at the same moment
//   QK_ASSERT_TOOL_STATIC=1 qk_assert_tool   fails in a static initialiser
// Links the library under test, unlike the other helper programs.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "core/Assert.h"
#include "core/Binary.h"
#include "core/String.h"
#include "core/platform/CodePage.h"
#include "tests/support/TestText.h"

namespace {

using qk::test::toUtf8;

struct StaticFailure {
    StaticFailure() {
        const char* flag = std::getenv("QK_ASSERT_TOOL_STATIC");
        if (flag != nullptr && std::strcmp(flag, "1") == 0) {
            std::printf("%d", __LINE__ + 1);
            QK_ASSERT(flag == nullptr);
        }
    }
};
StaticFailure g_staticFailure;

struct NoisyDestructor {
    bool armed = false;
    ~NoisyDestructor() {
        if (armed) {
            std::printf("static destructor ran\n");
        }
    }
};
NoisyDestructor g_noisy;

void printingHandler(const qk::core::String& report, const qk::core::String& file, int line) {
    // No newline: only the flush after the handler gets this out.
    std::printf("custom <%s> <%s> <%d>", toUtf8(report).c_str(), toUtf8(file).c_str(), line);
}

} // namespace

int main(int argc, char** argv) {
    std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "assert") {
        // The line goes out only through the flush after the handler.
        std::printf("%d", __LINE__ + 1);
        QK_ASSERT(argc < 0);
    } else if (mode == "raise" && argc == 5) {
        qk::core::Assert::raise(argv[2], argv[3], std::atoi(argv[4]));
    } else if (mode == "gbk") {
        qk::core::platform::setLegacyCharset("GBK");
        qk::core::Assert::raise("\xD6\xD0 == 0", "\xD6\xD0.cpp", 7);
    } else if (mode == "handler") {
        qk::core::Assert::Handler old = nullptr;
        if (qk::core::Assert::setHandler(nullptr, &old) || old != nullptr) {
            return 1;
        }
        if (!qk::core::Assert::setHandler(&printingHandler, &old) || old != &qk::core::Assert::fileHandler) {
            return 2;
        }
        qk::core::Assert::raise(qk::core::String(u"r\u4E2D"), qk::core::String(u"f"), -1);
    } else if (mode == "hooks") {
        std::atexit([] { std::printf("exit handler ran\n"); });
        g_noisy.armed = true;
        std::printf("pending output");
        QK_ASSERT(mode.empty());
    } else if (mode == "threads") {
        auto fail = [] { qk::core::Assert::raise("thread failed", "threads", -1); };
        std::thread first(fail);
        std::thread second(fail);
        first.join();
        second.join();
    }
    return 3;
}
