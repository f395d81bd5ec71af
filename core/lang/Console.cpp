#include "core/lang/Console.h"

#include <cstdio>

#include "core/Binary.h"
#include "core/String.h"
#include "core/lang/CriticalSection.h"
#include "core/lang/LockGuard.h"

namespace qk::core {

namespace {

// Created on first use and never destroyed: threads may still print while the
// process exits.
CriticalSection& consoleLock() {
    static CriticalSection* lock = new CriticalSection;
    return *lock;
}

void writeOut(const String& text, bool newline) {
    const Binary bytes = text.toOemBinary();
    LockGuard guard(&consoleLock());
    std::fwrite(bytes.data(), 1, static_cast<size_t>(bytes.length()), stdout);
    if (newline) {
        std::fputc('\n', stdout);
        std::fflush(stdout);
    }
}

} // namespace

void Console::print(const String& text) {
    writeOut(text, false);
}

void Console::println(const String& text) {
    writeOut(text, true);
}

} // namespace qk::core
