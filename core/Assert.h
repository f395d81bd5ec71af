#pragma once

namespace qk::core {

class String;

// A broken invariant ends the process: the report goes to the one
// process-wide handler, then the process exits at once with code -1 (Linux
// reports 255) without unwinding, static destructors or exit handlers.
// Any thread may raise.
class Assert {
public:
    using Handler = void (*)(const String& report, const String& file, int line);

    [[noreturn]] static void raise(const String& report, const String& file, int line);
    // The form QK_ASSERT uses: both texts are in the ANSI code page.
    [[noreturn]] static void raise(const char* expression, const char* file, int line);

    // Installs another handler; a null handler is refused (false). When old is
    // not null it receives the previous handler.
    static bool setHandler(Handler handler, Handler* old);

    // The default handler: appends a block to "assert.log" beside the
    // executable. A failure to write is ignored.
    static void fileHandler(const String& report, const String& file, int line);
    // The same block on standard output in the OEM code page (the console's);
    // installed by nothing, for programs that prefer their console.
    static void consoleHandler(const String& report, const String& file, int line);
};

} // namespace qk::core

// The expression is always evaluated, in every build type: assertions such as
// QK_ASSERT(m_sem.signal()) carry the work they check.
#define QK_ASSERT(expr) ((expr) ? (void)0 : ::qk::core::Assert::raise(#expr, __FILE__, __LINE__))
