#include "core/platform/CrashReport.h"

#include <csignal>
#include <cstddef>
#include <cstring>

#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include "core/platform/LocalTime.h"
#include "core/platform/SignalStack.h"

namespace qk::core::platform {

namespace {

constexpr int CRASH_SIGNALS[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};
constexpr int MAX_PATH_BYTES = 4096;
// Room for the fixed words, the two paths' worth of text and the numbers.
constexpr int BLOCK_BYTES = MAX_PATH_BYTES + 256;

// Set once before the handlers are installed, read only by them.
char g_logPath[MAX_PATH_BYTES];
char g_programPath[MAX_PATH_BYTES];
long long g_offsetWest = 0;

// A small writer into a fixed buffer; every call is async-signal-safe.
class BlockWriter {
public:
    BlockWriter(char* out, int size) : m_out(out), m_size(size) {}

    void text(const char* s) {
        for (; *s != '\0'; ++s) {
            put(*s);
        }
    }
    void put(char c) {
        if (m_length < m_size - 1) {
            m_out[m_length++] = c;
        }
    }
    void hex(unsigned long value) {
        char digits[2 * sizeof value];
        int n = 0;
        do {
            digits[n++] = "0123456789abcdef"[value & 15];
            value >>= 4;
        } while (value != 0);
        while (n > 0) {
            put(digits[--n]);
        }
    }
    void decimal(long long value, int width) {
        char digits[24];
        int n = 0;
        unsigned long long v = value < 0 ? 0 : static_cast<unsigned long long>(value);
        do {
            digits[n++] = static_cast<char>('0' + v % 10);
            v /= 10;
        } while (v != 0 || n < width);
        while (n > 0) {
            put(digits[--n]);
        }
    }
    int finish() {
        m_out[m_length] = '\0';
        return m_length;
    }

private:
    char* m_out;
    int m_size;
    int m_length = 0;
};

void onCrash(int signal, siginfo_t* info, void*) {
    struct timespec now = {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    char block[BLOCK_BYTES];
    const unsigned long address = info != nullptr ? reinterpret_cast<unsigned long>(info->si_addr) : 0;
    const int length = formatCrashBlock(block, sizeof block, g_programPath, signal, address,
                                        static_cast<long long>(now.tv_sec), g_offsetWest);
    const int fd = ::open(g_logPath, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY, 0644);
    if (fd >= 0) {
        // One write on an O_APPEND descriptor: blocks of two crashing
        // processes never mix. A short or failed write is all we can do.
        [[maybe_unused]] ssize_t written = ::write(fd, block, static_cast<size_t>(length));
        ::close(fd);
    }
    // The default action ends the process once this handler returns: the
    // signal is blocked while it runs, and a fault repeats its instruction.
    struct sigaction fallback = {};
    fallback.sa_handler = SIG_DFL;
    ::sigemptyset(&fallback.sa_mask);
    ::sigaction(signal, &fallback, nullptr);
    ::raise(signal);
}

bool copyPath(char* out, const std::string& path) {
    if (path.size() >= MAX_PATH_BYTES) {
        return false;
    }
    std::memcpy(out, path.c_str(), path.size() + 1);
    return true;
}

} // namespace

int formatCrashBlock(char* out, int size, const char* programPath, int signal, unsigned long address,
                     long long seconds, long long offsetWest) {
    if (out == nullptr || size <= 0) {
        return 0;
    }
    const long long local = seconds - offsetWest;
    long long days = local / 86400;
    long long rest = local % 86400;
    if (rest < 0) {
        rest += 86400;
        --days;
    }
    long long year = 0;
    int month = 0;
    int day = 0;
    civilFromDays(days, &year, &month, &day);

    BlockWriter w(out, size);
    w.text("Program assert lunched.\r\n- Time:   ");
    w.decimal(year, 4);
    w.put('-');
    w.decimal(month, 2);
    w.put('-');
    w.decimal(day, 2);
    w.put(' ');
    w.decimal(rest / 3600, 2);
    w.put(':');
    w.decimal(rest / 60 % 60, 2);
    w.put(':');
    w.decimal(rest % 60, 2);
    w.text("\r\n- File:   ");
    w.text(programPath != nullptr ? programPath : "");
    w.text("\r\n- Line:   0\r\n- Report: Error Code:");
    w.hex(static_cast<unsigned long>(signal));
    w.text(", Error Address:");
    w.hex(address);
    w.text("\r\n\r\n");
    return w.finish();
}

bool installCrashReport(const std::string& logPath, const std::string& programPath) {
    if (!copyPath(g_logPath, logPath) || !copyPath(g_programPath, programPath)) {
        return false;
    }
    g_offsetWest = standardOffsetWest();
    // An overflowed stack can still report: the handler has a stack of its
    // own, on this thread kept for the life of the process (the threads that
    // startDetachedThread makes hold theirs).
    static char* alternateStack = new char[SignalStack::bytes()];
    stack_t stack = {};
    stack.ss_sp = alternateStack;
    stack.ss_size = SignalStack::bytes();
    bool ok = ::sigaltstack(&stack, nullptr) == 0;
    for (int signal : CRASH_SIGNALS) {
        struct sigaction action = {};
        action.sa_sigaction = onCrash;
        action.sa_flags = SA_SIGINFO | SA_ONSTACK;
        ::sigemptyset(&action.sa_mask);
        ok = ::sigaction(signal, &action, nullptr) == 0 && ok;
    }
    return ok;
}

} // namespace qk::core::platform
